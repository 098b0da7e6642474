// The stand-in core's test certificate authority.
#include "issuing_ca.h"

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <utility>

#include "file_output.h"

namespace gw::relay {

namespace {

constexpr int kCaKeyBits = 2048;
// Ten years of 365 days, leap days not counted.
constexpr long kCaLifetimeSeconds = 10L * 365 * 24 * 3600;
// Tolerates clocks of client and stand-in a little apart.
constexpr long kBackdateSeconds = 3600;
constexpr long kDaySeconds = 24L * 3600;
// The lifetime of the certificates that are not valid now.
constexpr long kYearSeconds = 365L * kDaySeconds;
// The size of the key made afresh for each OtherKey request.
constexpr int kOtherKeyBits = 1024;

bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The issuer is given so that extensions such as the authority key identifier can be taken from
  // it; for the self-signed CA, issuer and subject are the same certificate. False when OpenSSL
  // cannot parse the value.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  enrol::X509ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

bool SetRandomSerial(X509* certificate) {
  enrol::BignumPtr serial(BN_new());
  // 63 random bits: positive and unique enough for a test CA.
  return serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

// Valid from `fromSeconds` to `untilSeconds`, both relative to now.
bool SetValidity(X509* certificate, long fromSeconds, long untilSeconds) {
  // Each end is set to the current time plus the given number of seconds, so negative values lie
  // in the past.
  return X509_gmtime_adj(X509_getm_notBefore(certificate), fromSeconds) != nullptr &&
         X509_gmtime_adj(X509_getm_notAfter(certificate), untilSeconds) != nullptr;
}

bool SetIssuedValidity(X509* certificate, IssueKind kind, int validDays) {
  switch (kind) {
    case IssueKind::Expired:
      // Expired runs from 366 days ago until one day ago; NotYetValid starts one day from now and
      // ends 365 days from now.
      return SetValidity(certificate, -kYearSeconds - kDaySeconds, -kDaySeconds);
    case IssueKind::NotYetValid:
      return SetValidity(certificate, kDaySeconds, kYearSeconds);
    default:
      // Valid, OtherKey and OtherSubject fall here: backdated one hour, then validDays days ahead,
      // for example 365 × 86400 = 31536000 seconds. The product is computed as long.
      return SetValidity(certificate, -kBackdateSeconds, validDays * kDaySeconds);
  }
}

bool SetIssuedSubject(X509* certificate, const X509_REQ* request, IssueKind kind) {
  if (kind != IssueKind::OtherSubject) {
    return X509_set_subject_name(certificate, X509_REQ_get_subject_name(request)) == 1;
  }
  // The new certificate's empty name gets only the O entry, so nothing of the request's subject is
  // carried over.
  X509_NAME* name = X509_get_subject_name(certificate);
  return X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>("Another Device"), -1,
                                    -1, 0) == 1;
}

enrol::X509Ptr MakeCaCertificate(EVP_PKEY* key) {
  enrol::X509Ptr certificate(X509_new());
  if (!certificate) return nullptr;
  X509_NAME* name = X509_get_subject_name(certificate.get());
  // Version 2 is X.509 v3 (the field counts from zero). The issuer name is set from the subject
  // just built, which makes the certificate self-signed; its subject key identifier is what issued
  // certificates later refer to with keyid:always. Any failing step yields null.
  bool ok =
      X509_set_version(certificate.get(), 2) == 1 && SetRandomSerial(certificate.get()) &&
      SetValidity(certificate.get(), -kBackdateSeconds, kCaLifetimeSeconds) &&
      X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>("Gatewright Test"), -1, -1,
                                 0) == 1 &&
      X509_NAME_add_entry_by_txt(
          name, "CN", MBSTRING_UTF8,
          reinterpret_cast<const unsigned char*>("Gatewright Stand-in Test CA"), -1, -1, 0) == 1 &&
      X509_set_issuer_name(certificate.get(), name) == 1 &&
      X509_set_pubkey(certificate.get(), key) == 1 &&
      AddExtension(certificate.get(), certificate.get(), NID_basic_constraints,
                   "critical,CA:TRUE") &&
      AddExtension(certificate.get(), certificate.get(), NID_key_usage,
                   "critical,keyCertSign,cRLSign") &&
      AddExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash") &&
      X509_sign(certificate.get(), key, EVP_sha256()) > 0;
  return ok ? std::move(certificate) : nullptr;
}

bool LoadCa(const std::string& folder, enrol::PkeyPtr& key, enrol::X509Ptr& certificate) {
  enrol::BioPtr certBio(BIO_new_file((folder + "/" + kCaCertificateFile).c_str(), "rb"));
  enrol::BioPtr keyBio(BIO_new_file((folder + "/" + kCaKeyFile).c_str(), "rb"));
  // Both files must open and the key must match the certificate; otherwise Open makes a new CA and
  // stores it over whatever files were there.
  if (!certBio || !keyBio) return false;
  certificate.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  return certificate && key && X509_check_private_key(certificate.get(), key.get()) == 1;
}

bool StoreCa(const std::string& folder, EVP_PKEY* key, X509* certificate) {
  enrol::BioPtr certBio(BIO_new(BIO_s_mem()));
  enrol::BioPtr keyBio(BIO_new(BIO_s_mem()));
  // Both PEM texts are made in memory first, so nothing is written unless both encode; the key is
  // written without a passphrase.
  if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), certificate) != 1 ||
      PEM_write_bio_PrivateKey(keyBio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return false;
  }
  // The key of a throwaway test CA, readable by its owner only.
  return MakeFolders(folder) &&
         WriteFileAtomically(folder + "/" + kCaKeyFile, enrol::MemoryBioText(keyBio.get()), 0600) &&
         WriteFileAtomically(folder + "/" + kCaCertificateFile, enrol::MemoryBioText(certBio.get()),
                             0644);
}

}  // namespace

IssuingCa::IssuingCa(enrol::PkeyPtr key, enrol::X509Ptr certificate)
    : key_(std::move(key)), certificate_(std::move(certificate)) {}

std::unique_ptr<IssuingCa> IssuingCa::Open(const std::string& folder, std::string& error) {
  enrol::PkeyPtr key;
  enrol::X509Ptr certificate;
  // An empty folder always means a fresh CA that is never stored.
  if (!folder.empty() && LoadCa(folder, key, certificate)) {
    return std::unique_ptr<IssuingCa>(new IssuingCa(std::move(key), std::move(certificate)));
  }
  key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(kCaKeyBits)));
  if (!key) {
    error = "could not generate the CA key";
    return nullptr;
  }
  certificate = MakeCaCertificate(key.get());
  if (!certificate) {
    error = "could not make the CA certificate";
    return nullptr;
  }
  if (!folder.empty() && !StoreCa(folder, key.get(), certificate.get())) {
    error = "could not store the CA in " + folder;
    return nullptr;
  }
  return std::unique_ptr<IssuingCa>(new IssuingCa(std::move(key), std::move(certificate)));
}

bool IssuingCa::Sign(std::string_view requestText, std::string& certificatePem, std::string& error) {
  // The buffer only borrows requestText, which must outlive in; PEM reading takes the first
  // request block it finds.
  enrol::BioPtr in(BIO_new_mem_buf(requestText.data(), static_cast<int>(requestText.size())));
  enrol::X509ReqPtr request(in ? PEM_read_bio_X509_REQ(in.get(), nullptr, nullptr, nullptr)
                               : nullptr);
  if (!request) {
    error = "no certificate request found";
    return false;
  }
  EVP_PKEY* requestKey = X509_REQ_get0_pubkey(request.get());
  // The request is checked against its own public key, which proves that the sender holds the
  // matching private key. requestKey belongs to request and stays valid while request lives.
  if (!requestKey || X509_REQ_verify(request.get(), requestKey) != 1) {
    error = "the certificate request's signature does not verify";
    return false;
  }
  // Taken only after parsing and checking, so each issue reads issueKind_ and validDays_ once
  // under the lock, and concurrent Sign calls issue one at a time.
  std::lock_guard lock(mutex_);
  enrol::PkeyPtr otherKey;
  if (issueKind_ == IssueKind::OtherKey) {
    otherKey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(kOtherKeyBits)));
    if (!otherKey) {
      error = "could not generate the other key";
      return false;
    }
  }
  enrol::X509Ptr issued(X509_new());
  enrol::BioPtr out(BIO_new(BIO_s_mem()));
  // The issuer name comes from the CA's subject, and the extensions take the CA certificate as
  // issuer so the authority key identifier can be filled in. The certificate is signed with the CA
  // key using SHA-256.
  bool ok = issued && out && X509_set_version(issued.get(), 2) == 1 &&
            SetRandomSerial(issued.get()) &&
            SetIssuedValidity(issued.get(), issueKind_, validDays_) &&
            SetIssuedSubject(issued.get(), request.get(), issueKind_) &&
            X509_set_issuer_name(issued.get(), X509_get_subject_name(certificate_.get())) == 1 &&
            X509_set_pubkey(issued.get(), otherKey ? otherKey.get() : requestKey) == 1 &&
            AddExtension(issued.get(), certificate_.get(), NID_basic_constraints, "CA:FALSE") &&
            AddExtension(issued.get(), certificate_.get(), NID_key_usage,
                         "critical,digitalSignature,keyEncipherment") &&
            AddExtension(issued.get(), certificate_.get(), NID_ext_key_usage, "clientAuth") &&
            AddExtension(issued.get(), certificate_.get(), NID_authority_key_identifier,
                         "keyid:always") &&
            X509_sign(issued.get(), key_.get(), EVP_sha256()) > 0 &&
            PEM_write_bio_X509(out.get(), issued.get()) == 1;
  if (!ok) {
    error = "could not sign the certificate";
    return false;
  }
  certificatePem = enrol::MemoryBioText(out.get());
  return true;
}

void IssuingCa::SetIssueKind(IssueKind kind) {
  // Under the lock, so a Sign that is running finishes with the kind it started with.
  std::lock_guard lock(mutex_);
  issueKind_ = kind;
}

void IssuingCa::SetValidDays(int days) {
  std::lock_guard lock(mutex_);
  validDays_ = days;
}

// The match is exact and case-sensitive: "Valid" gives nullopt.
std::optional<IssueKind> ParseIssueKind(std::string_view text) {
  static constexpr std::pair<std::string_view, IssueKind> kKinds[] = {
      {"valid", IssueKind::Valid},
      {"expired", IssueKind::Expired},
      {"not-yet-valid", IssueKind::NotYetValid},
      {"other-key", IssueKind::OtherKey},
      {"other-subject", IssueKind::OtherSubject}};
  for (const auto& [name, kind] : kKinds) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

}  // namespace gw::relay
