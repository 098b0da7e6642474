// The check of an arrived client certificate against broker.key, broker.csr and the clock.
#include "enrol/certificate_check.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "enrol/device_identity.h"
#include "enrol/openssl_handles.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/trace_log.h"

namespace gw::enrol {

namespace {

// Certificate, key and request files are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;
// Size of the buffer for the inventory id that CheckAgentCertificate passes as the key's
// passphrase; GetInventoryId cuts a longer id to fit it.
constexpr unsigned kInventoryIdSize = 256;

// A memory BIO over the whole file, null when the file cannot be read.
BioPtr ReadFileBio(const char* path, std::string& content) {
  // An empty file is treated like an unreadable one, so the caller's verdict is the same as for a
  // missing file.
  if (!platform::ReadWholeFile(path, kMaxFileBytes, content) || content.empty()) return nullptr;
  // BIO_new_mem_buf reads `content` in place, so each caller declares `content` before the BIO;
  // the BIO is then destroyed first and never outlives the bytes it reads.
  return BioPtr(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
}

// The first PEM certificate of the file (text after it, such as the "[CVFW]" section, is
// ignored), else the whole file in DER form.
X509Ptr ReadCertificate(const char* path) {
  std::string content;
  BioPtr bio = ReadFileBio(path, content);
  if (!bio) return nullptr;
  X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (certificate) return certificate;
  // The DER attempt parses `content` from its start rather than the BIO, so whatever the failed
  // PEM read consumed does not matter; d2i_X509 advances only the local `der` pointer.
  const unsigned char* der = reinterpret_cast<const unsigned char*>(content.data());
  return X509Ptr(d2i_X509(nullptr, &der, static_cast<long>(content.size())));
}

// The encrypted key; with a null callback the library takes `passphrase` as the
// passphrase itself.
PkeyPtr ReadKey(const char* path, const char* passphrase) {
  std::string content;
  BioPtr bio = ReadFileBio(path, content);
  if (!bio) return nullptr;
  return PkeyPtr(
      PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(passphrase)));
}

X509ReqPtr ReadRequest(const char* path) {
  std::string content;
  BioPtr bio = ReadFileBio(path, content);
  if (!bio) return nullptr;
  return X509ReqPtr(PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr));
}

std::string Fingerprint(const X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return "?";
  std::string text;
  char pair[4];
  for (unsigned int i = 0; i < length; ++i) {
    // Only the first pair has no colon: the 32 bytes of SHA-256 give 32 × 2 digits plus 31 colons,
    // 95 characters. `pair` holds ":XX" and its terminator.
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : ":%02X", digest[i]);
    text += pair;
  }
  return text;
}

// "C=NA, ST=1A2B, L=CVFW Client, ...": the entries in their order, UTF-8 left as it is.
std::string OneLineName(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) return "?";
  // The flags put ", " between entries and use RFC 2253 escaping without escaping bytes above
  // 0x7F, which keeps UTF-8 names readable.
  const unsigned long flags =
      XN_FLAG_SEP_CPLUS_SPC | (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  if (X509_NAME_print_ex(bio.get(), name, 0, flags) < 0) return "?";
  return MemoryBioText(bio.get());
}

std::int64_t Seconds(const ASN1_TIME* time) {
  struct tm parts {};
  // An absent or unreadable time gives 0, which is the same value as 1970-01-01 00:00:00.
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return 0;
  using namespace std::chrono;
  // The date is counted through chrono's civil calendar rather than mktime, so no local time zone
  // enters. For example, 2027-01-31 12:00:00 is day 20849 since 1970, so the result is 20849 ×
  // 86400 + 43200 = 1801396800.
  const sys_days day = year{parts.tm_year + 1900} / (parts.tm_mon + 1) / parts.tm_mday;
  const seconds at = day.time_since_epoch() + hours{parts.tm_hour} + minutes{parts.tm_min} +
                     seconds{parts.tm_sec};
  return static_cast<std::int64_t>(at.count());
}

std::string UtcText(const ASN1_TIME* time) {
  struct tm parts {};
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return "?";
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

}  // namespace

CertificateCheck CheckCertificate(const char* certificatePath, const char* keyPath,
                                  const char* requestPath, const char* passphrase,
                                  std::int64_t now) {
  // The check starts with the CertificateUnreadable verdict, so the early return below reports
  // exactly that.
  CertificateCheck check;
  const X509Ptr certificate = ReadCertificate(certificatePath);
  if (!certificate) return check;
  // All the certificate's own fields are filled before the key is read, so every later verdict can
  // still name the certificate.
  check.fingerprint = Fingerprint(certificate.get());
  check.subject = OneLineName(X509_get_subject_name(certificate.get()));
  check.issuer = OneLineName(X509_get_issuer_name(certificate.get()));
  check.notBefore = UtcText(X509_get0_notBefore(certificate.get()));
  check.notAfter = UtcText(X509_get0_notAfter(certificate.get()));
  check.notBeforeSeconds = Seconds(X509_get0_notBefore(certificate.get()));
  check.notAfterSeconds = Seconds(X509_get0_notAfter(certificate.get()));

  const PkeyPtr key = ReadKey(keyPath, passphrase);
  if (!key) {
    check.verdict = CertificateVerdict::KeyUnreadable;
    return check;
  }
  const EVP_PKEY* publicKey = X509_get0_pubkey(certificate.get());
  // EVP_PKEY_eq compares the certificate's public key with the public part of the decrypted key;
  // only 1 means equal, while 0 and negative results count as a wrong key.
  if (publicKey == nullptr || EVP_PKEY_eq(publicKey, key.get()) != 1) {
    check.verdict = CertificateVerdict::WrongKey;
    return check;
  }
  // keyMatches is set before the request and validity checks, so it stays true even when one of
  // them decides the verdict.
  check.keyMatches = true;
  const X509ReqPtr request = ReadRequest(requestPath);
  if (!request) {
    check.verdict = CertificateVerdict::RequestUnreadable;
    return check;
  }
  const X509_NAME* requested = X509_REQ_get_subject_name(request.get());
  check.requestSubject = OneLineName(requested);
  // X509_NAME_cmp gives 0 only for equal names. The names are compared as names, not as the
  // one-line texts shown in the description.
  if (X509_NAME_cmp(X509_get_subject_name(certificate.get()), requested) != 0) {
    check.verdict = CertificateVerdict::WrongSubject;
    return check;
  }
  // X509_cmp_time: below 0 when the certificate's time lies before `now`, 0 when it is
  // unreadable; an unreadable bound counts as not met.
  time_t at = static_cast<time_t>(now);
  // NotYetValid is reported when notBefore is not before `now`.
  if (X509_cmp_time(X509_get0_notBefore(certificate.get()), &at) >= 0) {
    check.verdict = CertificateVerdict::NotYetValid;
    return check;
  }
  // Expired is reported when notAfter is not after `now`.
  if (X509_cmp_time(X509_get0_notAfter(certificate.get()), &at) <= 0) {
    check.verdict = CertificateVerdict::Expired;
    return check;
  }
  check.verdict = CertificateVerdict::Matches;
  return check;
}

std::string DescribeCertificateCheck(const CertificateCheck& check) {
  // This prefix is shared by every failing verdict found after the certificate was read. The
  // unreadable case has its own text because no fingerprint is known then.
  const std::string mismatch = "Certificate SHA-256 " + check.fingerprint + " does not match: ";
  switch (check.verdict) {
    case CertificateVerdict::Matches:
      return "Certificate SHA-256 " + check.fingerprint + ", subject " + check.subject +
             ", issuer " + check.issuer + ", expires " + check.notAfter;
    case CertificateVerdict::CertificateUnreadable:
      return "Certificate does not match: certificate file unreadable";
    case CertificateVerdict::KeyUnreadable:
      return mismatch + "key file unreadable with the device's passphrase";
    case CertificateVerdict::WrongKey:
      return mismatch + "wrong key, its public key is not the key file's";
    case CertificateVerdict::RequestUnreadable:
      return mismatch + "request file unreadable";
    case CertificateVerdict::WrongSubject:
      return mismatch + "wrong subject, issued for " + check.subject + ", requested for " +
             check.requestSubject;
    case CertificateVerdict::NotYetValid:
      return mismatch + "not yet valid, valid from " + check.notBefore;
    case CertificateVerdict::Expired:
      return mismatch + "expired on " + check.notAfter;
  }
  // This line is reached only for a value outside the listed verdicts.
  return mismatch;
}

// RequestUnreadable, WrongSubject, NotYetValid and Expired are left out: AwaitCertificate only
// traces them and still reports the certificate as received.
bool CertificateUnusable(CertificateVerdict verdict) {
  return verdict == CertificateVerdict::CertificateUnreadable ||
         verdict == CertificateVerdict::KeyUnreadable || verdict == CertificateVerdict::WrongKey;
}

CertificateCheck CheckAgentCertificate(const char* certificatePath, const char* keyPath,
                                       const char* requestPath) {
  // Without the inventory id the key cannot be opened; the check says so.
  char inventoryId[kInventoryIdSize] = {};
  GetInventoryId(inventoryId, sizeof inventoryId);
  // The clock is read once here, so both validity bounds are compared with the same moment.
  return CheckCertificate(certificatePath, keyPath, requestPath, inventoryId,
                          platform::SecondsSince1970());
}

void TraceCertificateCheck(const CertificateCheck& check) {
  // The text is built once per call and passed as the single %s argument.
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "GetCertificate() %s",
                          DescribeCertificateCheck(check).c_str());
}

}  // namespace gw::enrol
