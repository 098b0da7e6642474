// CMakeKey: the RSA key pair, the certificate request and the files they are written to.
#include "enrol/key_maker.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

#include "enrol/device_identity.h"
#include "enrol/inventory_sections.h"
#include "enrol/openssl_handles.h"
#include "gateway/agent_paths.h"
#include "http/http_session.h"
#include "platform/platform.h"
#include "shell/trace_log.h"

namespace gw::enrol {

namespace {

constexpr int kKeyBits = 1024;
constexpr unsigned long kPublicExponent = 65537;
constexpr unsigned kInventoryIdSize = 256;
// lastError when no inventory id was found; CreateBrokerRequest then says where it looked.
constexpr const char* kNoInventoryId = "Failed to obtain the inventory id";
constexpr const char* kCountry = "NA";
constexpr const char* kLocality = "CVFW Client";
constexpr const char* kBrokerKeyName = "broker";
// The request may be read by anyone; only its owner may write it.
constexpr unsigned kRequestFileMode = 0644;
constexpr unsigned kKeyFileMode = 0600;  // the key never readable by others


// RSA, 1024 bits, public exponent 65537, made through `context`; null on failure.
EVP_PKEY* GenerateRsaKey(EVP_PKEY_CTX* context) {
  // The exponent is released when it leaves scope; the chain stops at the first step that fails,
  // and `key` is set only by a successful EVP_PKEY_generate.
  BignumPtr exponent(BN_new());
  EVP_PKEY* key = nullptr;
  const bool made = exponent && BN_set_word(exponent.get(), kPublicExponent) == 1 &&
                    EVP_PKEY_CTX_set_rsa_keygen_bits(context, kKeyBits) > 0 &&
                    EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context, exponent.get()) > 0 &&
                    EVP_PKEY_generate(context, &key) > 0;
  return made ? key : nullptr;
}

// The library refuses a subject entry longer than 64 characters (the X.520 upper bound),
// which a long host name or device id would otherwise make: such a value is cut to 64
// bytes at a UTF-8 character boundary, and the trace log says so.
constexpr std::size_t kSubjectValueLimit = 64;

bool AddNameEntry(X509_NAME* name, int nid, const std::string& value) {
  std::string_view entry = value;
  if (entry.size() > kSubjectValueLimit) {
    // A 70-byte value whose 64th byte falls inside a two-byte character is cut to 63 bytes, so no
    // half character reaches the subject.
    const std::size_t cut = platform::Utf8PrefixLength(entry, kSubjectValueLimit);
    entry = entry.substr(0, cut);
    shell::TraceLog::Printf(
        shell::LOG_STAMPED_LINE, "MakeRequest() The %s of the subject was cut from %u to %u bytes",
        OBJ_nid2ln(nid), static_cast<unsigned>(value.size()), static_cast<unsigned>(cut));
  }
  // Location -1 with set 0 appends the entry as a new RDN, so the entries keep the order in which
  // BuildRequest adds them.
  return X509_NAME_add_entry_by_NID(name, nid, MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(entry.data()),
                                    static_cast<int>(entry.size()), -1, 0) > 0;
}

// Writes the PEM text into the memory BIO, then the text into the file.
bool WritePem(BioPtr bio, platform::PendingFile& file, const std::function<int(BIO*)>& writePem) {
  if (writePem(bio.get()) <= 0) return false;
  char* data = nullptr;
  // The memory BIO's data carries no terminating NUL, so it is passed on with its length rather
  // than as a C string.
  const long size = BIO_get_mem_data(bio.get(), &data);
  if (size <= 0 || data == nullptr) return false;
  return file.Write(std::string_view(data, static_cast<std::size_t>(size)));
}

std::string CombinedPath(const char* folder, const std::string& name) {
  char path[platform::kPathSize] = {};
  // The path is built in a fixed buffer of kPathSize bytes, joined with '/'.
  platform::CombinePath(path, sizeof path, folder, name.c_str(), '/');
  return path;
}

}  // namespace

void CMakeKey::OpenSslFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
void CMakeKey::OpenSslFree::operator()(X509_REQ* request) const { X509_REQ_free(request); }

// OpenSSL 3 makes its ciphers and digests available on first use: nothing to register.
CMakeKey::CMakeKey() : creationTime(platform::SecondsSince1970()) {}

CMakeKey::~CMakeKey() = default;

// Only the latest wording is kept; returning 1 lets each caller write `return Fail(...)` in one
// step.
int CMakeKey::Fail(const std::string& wording) {
  lastError = wording;
  return 1;
}

// An empty result means nothing was moved, so the list records only files that now lie under a
// backup name.
void CMakeKey::MoveAside(const std::string& path) {
  std::string backup = platform::BackUpExistingFile(path.c_str());
  if (!backup.empty()) movedAside.push_back({path, std::move(backup)});
}

// A null folder becomes empty and stays empty; "certs" becomes "certs/", while "certs/" or
// "certs\" are kept as they are.
void CMakeKey::SetCAFolder(const char* folder) {
  caFolder = folder != nullptr ? folder : "";
  if (!caFolder.empty() && !platform::IsSeparator(caFolder.back())) caFolder += '/';
}

int CMakeKey::GetComputerNameUtf8(std::string& out) {
  if (!platform::ComputerName(out)) return Fail("failed to get the computer name");
  return 0;
}

int CMakeKey::GetFullyQualifiedName(std::string& out) {
  out.clear();
  // Sockets are set up first, since the fully qualified name comes from a host lookup. Each
  // failure leaves `out` empty for the caller.
  if (http::InitSockets() != 0) return Fail("Unable to initialize winsock");
  std::string hostName;
  if (!platform::ComputerName(hostName)) return Fail("failed to get host name (FQDN)");
  if (!platform::FullyQualifiedName(out)) {
    out.clear();
    return Fail("failed to get host by name (FQDN)");
  }
  return 0;
}

int CMakeKey::MakeRequest(const char* newKeyName) {
  // MakeRequest and WriteRequestFiles share `request` and `privateKey`; a failed build resets
  // both, so a later WriteRequestFiles refuses rather than writing.
  if (BuildRequest(newKeyName) == 0) return 0;
  // A half-made request (unsigned, or without its subject) must never reach a file.
  request.reset();
  privateKey.reset();
  return 1;
}

int CMakeKey::BuildRequest(const char* newKeyName) {
  lastError.clear();
  // The creation time is taken anew for each request, so the state entry here and the Created and
  // Timestamp lines of the files come from the same second.
  creationTime = platform::SecondsSince1970();
  char state[platform::kPathSize];
  // The state is the low 16 bits of the creation time in upper-case hex without padding:
  // 1700000000 is 0x6553F100 and gives "F100", while a low half of 0x00AB gives "AB".
  std::snprintf(state, sizeof state, "%hX", static_cast<unsigned short>(creationTime & 0xFFFF));

  // The library makes the key object together with the key, through a key context: not
  // getting that context is the failure to access the private key.
  KeyContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!context || EVP_PKEY_keygen_init(context.get()) <= 0)
    return Fail(
        "An error occured accessing the private key, certificate request generation failed");
  EVP_PKEY* key = GenerateRsaKey(context.get());
  if (key == nullptr)
    return Fail("Failed to generate the RSA key, certificate request generation failed");
  // `privateKey` owns the key only once generation has succeeded; GenerateRsaKey returns null on
  // any failed step.
  privateKey.reset(key);

  request.reset(X509_REQ_new());
  if (!request) return Fail("Failed allocate memory for the X509 certificate request");
  if (X509_REQ_set_version(request.get(), X509_REQ_VERSION_1) != 1)
    return Fail("Failed to set request version");
  X509_REQ_set_pubkey(request.get(), privateKey.get());

  // The subject is built in its own name object, released when it leaves scope; setting it on the
  // request gives the request its own copy. Entries go in the order C, ST, L, O, OU, CN.
  X509NamePtr name(X509_NAME_new());
  if (!name) return Fail("Error setting the X509 subject name");
  if (!AddNameEntry(name.get(), NID_countryName, kCountry))
    return Fail("Error setting the country name portion of the X509 subject name");
  if (!AddNameEntry(name.get(), NID_stateOrProvinceName, state))
    return Fail("Error setting the state or province name portion of the X509 subject name");
  if (!AddNameEntry(name.get(), NID_localityName, kLocality))
    return Fail("Error setting the locality name portion of the X509 subject name");

  // The inventory id is looked up once per object: a second MakeRequest reuses it. It is also the
  // passphrase of the key file.
  if (organization.empty()) {
    char inventoryId[kInventoryIdSize] = {};
    if (GetInventoryId(inventoryId, sizeof inventoryId) != 0)
      return Fail(kNoInventoryId);
    organization = inventoryId;
  }
  if (!AddNameEntry(name.get(), NID_organizationName, organization))
    return Fail("Error setting the organization name portion of the X509 subject name");

  std::string computer;
  if (GetComputerNameUtf8(computer) != 0) return Fail("Failed to get the computer name");
  if (!AddNameEntry(name.get(), NID_organizationalUnitName, computer))
    return Fail("Error setting the organization unit name portion of the X509 subject name");

  // A failed lookup leaves its wording in lastError; the computer name stands in.
  std::string commonName;
  GetFullyQualifiedName(commonName);
  if (commonName.empty()) commonName = computer;
  if (!AddNameEntry(name.get(), NID_commonName, commonName))
    return Fail("Error setting the common name portion of the X509 subject name");

  if (X509_REQ_set_subject_name(request.get(), name.get()) != 1)
    return Fail("Error setting the request subject name");
  if (X509_REQ_sign(request.get(), privateKey.get(), EVP_sha1()) <= 0)
    return Fail("Error signing the X509 certificate request");

  // X509_NAME_hash_old gives a 32-bit value, which %08lx writes as eight lower-case hex digits;
  // 0x1a2b becomes "00001a2b". Sixteen bytes leave room for these and the NUL.
  char hash[16];
  std::snprintf(hash, sizeof hash, "%08lx",
                X509_NAME_hash_old(X509_REQ_get_subject_name(request.get())));
  subjectHash = hash;
  // The key name is set only after a request was fully built, so a failed build keeps the earlier
  // name.
  keyName = newKeyName != nullptr ? newKeyName : "";
  return 0;
}

int CMakeKey::WriteRequestFiles(const char* folder) {
  lastError.clear();
  // The list is cleared so that it holds only what this call moved aside.
  movedAside.clear();
  std::string computer;
  if (GetComputerNameUtf8(computer) != 0) return 1;
  std::string created;
  std::string timestamp;
  // Both texts come from the creationTime of the last BuildRequest, so request and key carry the
  // same Created and Timestamp.
  FormatCreationTime(creationTime, created, timestamp);

  const std::string requestPath = CombinedPath(folder, keyName + ".csr");
  // This is checked before anything is moved aside, so a missing request leaves the earlier files
  // where they were.
  if (!request || !privateKey)
    return Fail("failed writing the certificate request file " + requestPath);
  BioPtr requestBio(BIO_new(BIO_s_mem()));
  if (!requestBio)
    return Fail("failed to create a BIO for writing the certificate request file " + requestPath);
  MoveAside(requestPath);
  // Each file is made in full beside its place and only then put there: a full disk or a
  // failure part way leaves no empty or partial request or key.
  std::unique_ptr<platform::PendingFile> requestFile =
      platform::PendingFile::Create(requestPath.c_str(), kRequestFileMode);
  if (!requestFile ||
      !WritePem(std::move(requestBio), *requestFile,
                [this](BIO* bio) { return PEM_write_bio_X509_REQ(bio, request.get()); }))
    return Fail("failed writing the certificate request file " + requestPath);
  // The sections go into the temporary file before Commit, so the committed request holds the PEM
  // block, then "[CVFW]", then "[CA]" together.
  if (AppendInventorySection(requestFile->TemporaryPath().c_str(), computer.c_str(),
                             created.c_str(), timestamp.c_str()) != 0)
    return Fail("failed adding inventory data to the request file " + requestPath);
  if (AppendCAList(requestFile->TemporaryPath().c_str()) != 0)
    return Fail("failed adding CA list to the request file " + requestPath);
  if (!requestFile->Commit())
    return Fail("failed writing the certificate request file " + requestPath);

  const std::string certificatePath = CombinedPath(folder, keyName + ".crt");
  const std::string keyPath = CombinedPath(folder, keyName + ".key");
  // Secure memory: the encrypted key's text is wiped when the BIO goes.
  BioPtr keyBio(BIO_new(BIO_s_secmem()));
  if (!keyBio) return Fail("failed to create a BIO for writing the private key file " + keyPath);
  // The key and certificate are moved aside only after the new request is in place. Moving the
  // earlier certificate leaves its path free, so a certificate found there later is not the
  // earlier one.
  MoveAside(keyPath);
  MoveAside(certificatePath);
  std::unique_ptr<platform::PendingFile> keyFile =
      platform::PendingFile::Create(keyPath.c_str(), kKeyFileMode);
  const bool keyWritten =
      keyFile && WritePem(std::move(keyBio), *keyFile, [this](BIO* bio) {
        // The key is written encrypted with AES-256-CBC, with the inventory id's bytes as
        // passphrase; the null callback means no passphrase prompt is made.
        return PEM_write_bio_PrivateKey(
            bio, privateKey.get(), EVP_aes_256_cbc(),
            reinterpret_cast<const unsigned char*>(organization.data()),
            static_cast<int>(organization.size()), nullptr, nullptr);
      });
  if (!keyWritten) return Fail("failed writing the private key file " + keyPath);
  // The key file gets the inventory section but no CA list, unlike the request file.
  if (AppendInventorySection(keyFile->TemporaryPath().c_str(), computer.c_str(), created.c_str(),
                             timestamp.c_str()) != 0)
    return Fail("failed adding inventory data to the key file " + keyPath);
  if (!keyFile->Commit()) return Fail("failed writing the private key file " + keyPath);
  return 0;
}

int CMakeKey::AppendInventorySection(const char* path, const char* computer, const char* created,
                                     const char* timestamp) {
  // The values are listed in the order of the InventoryValues fields, which is also their order in
  // the section.
  const InventoryValues values{keyName, organization, computer, subjectHash, created, timestamp};
  std::string text;
  // A value with a line break gives 1, and nothing is appended to the file.
  if (!FormatInventorySection(values, text)) return 1;
  return AppendSectionText(path, text);
}

int CMakeKey::AppendCAList(const char* path) {
  return AppendSectionText(path, FormatCAList(caFolder.c_str()));
}

bool CreateBrokerRequest(std::string* failure, std::vector<MovedAsideFile>* movedAside) {
  char agentFolder[platform::kPathSize] = {};
  gateway::GetAgentFolder(agentFolder, sizeof agentFolder);
  const std::string workingFolder = std::string(agentFolder) + gateway::kBrokerFolder;
  const std::string caFolder = std::string(agentFolder) + gateway::kTrustedCertFolder;
  CMakeKey maker;
  maker.SetCAFolder(caFolder.c_str());
  const bool made =
      maker.MakeRequest(kBrokerKeyName) == 0 && maker.WriteRequestFiles(workingFolder.c_str()) == 0;
  // The moved-aside list is handed over whether or not the request was made, so a caller can
  // restore earlier files after a failure part way.
  if (movedAside != nullptr) *movedAside = maker.MovedAside();
  if (made) return true;
  if (failure != nullptr) {
    *failure = maker.LastError() == kNoInventoryId
                   ? "no device id: " + DescribeInventoryIdPlaces()
                   : maker.LastError();
  }
  return false;
}

void FormatCreationTime(std::int64_t time, std::string& created, std::string& timestamp) {
  using namespace std::chrono;
  // floor<days> rounds toward the earlier day, so the clock part stays between 0 and 86399 seconds
  // even for a negative time. For 90061 seconds it is 3661 seconds, which prints as 01:01:01.
  const sys_seconds instant{seconds{time}};
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss clock{instant - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  created = text;
  // Only the low 32 bits are printed, so 4294967396 (2^32 + 100) gives "100".
  std::snprintf(text, sizeof text, "%lu",
                static_cast<unsigned long>(static_cast<std::uint32_t>(time)));
  timestamp = text;
}

}  // namespace gw::enrol
