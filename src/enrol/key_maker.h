// The agent's new key pair and certificate request: an RSA key, a PKCS#10 request whose
// subject names the device by its inventory id, and the two files "<key name>.csr" and
// "<key name>.key" with the inventory sections appended after their PEM text.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gw::enrol {

// An earlier file that writing the request files moved aside, and the name it now has.
struct MovedAsideFile {
  std::string path;
  std::string backup;
};

class CMakeKey {
 public:
  CMakeKey();
  virtual ~CMakeKey();
  CMakeKey(const CMakeKey&) = delete;
  CMakeKey& operator=(const CMakeKey&) = delete;

  // Folder whose "*.0" files make the CA list of the request file; a '/' is appended
  // when it is non-empty and ends in neither '/' nor '\'.
  void SetCAFolder(const char* folder);

  // Generates the key pair and the signed request. 0, or 1 with LastError() set.
  int MakeRequest(const char* keyName);

  // Writes "<keyName>.csr" and "<keyName>.key" (owner-only, encrypted with the inventory
  // id) into `folder`, moving earlier request, key and certificate files aside first.
  // Requires a successful MakeRequest. 0, or 1 with LastError() set.
  int WriteRequestFiles(const char* folder);

  // The computer name as UTF-8. 0, or 1 with LastError() set.
  int GetComputerNameUtf8(std::string& out);
  // The fully qualified host name; `out` is emptied first. 0, or 1 with LastError() set.
  int GetFullyQualifiedName(std::string& out);

  // The inventory section and the CA list appended to a file. 0, or 1 when the file
  // cannot be opened or written.
  int AppendInventorySection(const char* path, const char* computer, const char* created,
                             const char* timestamp);
  int AppendCAList(const char* path);

  const std::string& KeyName() const { return keyName; }
  const std::string& Organization() const { return organization; }
  const std::string& SubjectHash() const { return subjectHash; }
  const std::string& LastError() const { return lastError; }
  const std::string& CAFolder() const { return caFolder; }
  // What WriteRequestFiles moved aside, in order; only a caller that wants them back
  // looks (a renewal that failed).
  const std::vector<MovedAsideFile>& MovedAside() const { return movedAside; }
  std::int64_t CreationTime() const { return creationTime; }

 private:
  struct OpenSslFree {
    void operator()(EVP_PKEY* key) const;
    void operator()(X509_REQ* request) const;
  };

  int BuildRequest(const char* newKeyName);
  int Fail(const std::string& wording);
  void MoveAside(const std::string& path);

  std::string keyName;
  std::string organization;
  std::string subjectHash;
  std::unique_ptr<EVP_PKEY, OpenSslFree> privateKey;
  std::unique_ptr<X509_REQ, OpenSslFree> request;
  std::int64_t creationTime;
  std::string lastError;
  std::string caFolder;
  std::vector<MovedAsideFile> movedAside;
};

// Makes "broker.csr" and "broker.key" in the agent's gateway working folder, with the
// trusted certificates of the agent as CA list. False on failure; the failure's wording
// goes no further than `failure`.
// `failure`, when given, receives the failure in words; a missing inventory id says where
// it was looked for. `movedAside`, when given, receives the earlier files moved aside, also
// when writing failed after moving them.
bool CreateBrokerRequest(std::string* failure = nullptr,
                         std::vector<MovedAsideFile>* movedAside = nullptr);

// `time` (seconds since 1970) as "%Y-%m-%d %H:%M:%S" in UTC, and its low 32 bits in
// decimal.
void FormatCreationTime(std::int64_t time, std::string& created, std::string& timestamp);

}  // namespace gw::enrol
