// The check of a client certificate that has arrived: does it belong to the key and the
// request that were sent, and is it valid now. It only reports; what to do with a bad
// certificate is the agent's decision.
#pragma once

#include <cstdint>
#include <string>

namespace gw::enrol {

enum class CertificateVerdict {
  Matches,
  CertificateUnreadable,  // no certificate in PEM or DER form in the file
  KeyUnreadable,          // broker.key missing, or not opened with the device's passphrase
  WrongKey,               // the certificate's public key is not the one of broker.key
  RequestUnreadable,      // no request in broker.csr to take the subject from
  WrongSubject,           // issued for another subject than the request's
  NotYetValid,
  Expired,
};

struct CertificateCheck {
  CertificateVerdict verdict = CertificateVerdict::CertificateUnreadable;
  // Known once the certificate was read: SHA-256 of its DER form as colon-separated
  // upper-case hex pairs, the names one-line ("C=NA, ST=1A2B, ..."), the validity in UTC
  // ("2027-01-31 12:00:00 UTC").
  std::string fingerprint;
  std::string subject;
  std::string issuer;
  std::string notBefore;
  std::string notAfter;
  std::string requestSubject;  // known once the request was read
  // The validity as seconds since 1970 (UTC), known once the certificate was read.
  std::int64_t notBeforeSeconds = 0;
  std::int64_t notAfterSeconds = 0;
  // The key was read and the certificate's public key is its own: known whatever comes
  // after it in the order of the verdicts.
  bool keyMatches = false;
};

// True for the verdicts that make an arrived certificate unusable: it cannot be read, or
// it does not belong to the key (or the key cannot be read to tell).
bool CertificateUnusable(CertificateVerdict verdict);

// Reads the certificate, the key (decrypted with `passphrase`) and the request, and
// checks them against each other and against `now` (seconds since 1970, UTC). The first
// fault found, in the order of the verdicts above, is the verdict.
CertificateCheck CheckCertificate(const char* certificatePath, const char* keyPath,
                                  const char* requestPath, const char* passphrase,
                                  std::int64_t now);

// The trace line's text for a check, without the procedure's name.
std::string DescribeCertificateCheck(const CertificateCheck& check);

// Checks the agent's certificate against broker.key (with the inventory id as passphrase),
// broker.csr and the calendar clock.
CertificateCheck CheckAgentCertificate(const char* certificatePath, const char* keyPath,
                                       const char* requestPath);

// One "GetCertificate() " trace line saying what the check found.
void TraceCertificateCheck(const CertificateCheck& check);

}  // namespace gw::enrol
