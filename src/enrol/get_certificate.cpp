// GetCertificate: key and request, submission by upload or SOAP, and the wait for the
// client certificate file.
#include "enrol/get_certificate.h"

#include <string>
#include <vector>

#include "enrol/certificate_check.h"
#include "enrol/key_maker.h"
#include "enrol/soap_request.h"
#include "enrol/stored_credentials.h"
#include "enrol/upload_request.h"
#include "gateway/agent_paths.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/machine_root.h"
#include "platform/path.h"
#include "shell/trace_log.h"

namespace gw::enrol {

namespace {

constexpr unsigned kServerNameSize = 256;

void TellWait(const CertificateRequestContext& context, int check, bool ended) {
  if (!context.waitObserver) return;
  const unsigned left = static_cast<unsigned>(kCertificateChecks - check) *
                        (kCertificateCheckPauseMs / 1000);
  context.waitObserver(CertificateWait{check, kCertificateChecks, left, ended});
}

// Polls for the certificate file; the result of GetCertificate after a successful
// submission. The certificate found is checked against the key and request it answers:
// one that cannot be read or belongs to another key fails; any other misfit is only
// traced, the agent decides about it.
std::uint32_t AwaitCertificate(const CertificateRequestContext& context,
                               const char* certificatePath, const char* keyPath,
                               const std::string& requestPath,
                               const std::string& credentialsPath, CertificateOutcome& outcome) {
  for (int check = 0; check < kCertificateChecks; ++check) {
    if (platform::PathExists(certificatePath)) {
      TellWait(context, check + 1, true);
      shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "GetCertificate() Found cert file");
      outcome.check = context.inspection
                          ? context.inspection(certificatePath, keyPath, requestPath.c_str())
                          : CheckAgentCertificate(certificatePath, keyPath, requestPath.c_str());
      TraceCertificateCheck(*outcome.check);
      if (CertificateUnusable(outcome.check->verdict)) {
        outcome.reason = "the certificate that arrived is unusable: " +
                         DescribeCertificateCheck(*outcome.check);
        return RESULT_NOT_RECEIVED;
      }
      // The credentials have served their purpose; they are not left lying about.
      platform::DeleteFileAt(credentialsPath.c_str());
      return kCertificateReceived;
    }
    TellWait(context, check + 1, false);
    if (context.pause) {
      context.pause(kCertificateCheckPauseMs);
    } else {
      platform::SleepMs(kCertificateCheckPauseMs);
    }
  }
  TellWait(context, kCertificateChecks, true);
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                          "GetCertificate() File did not appear after 300 seconds");
  outcome.reason = "no certificate arrived within 300 s";
  return RESULT_NOT_RECEIVED;
}

// Why no submission succeeded, as far as this procedure can tell; the trace log holds
// the details of each attempt. The upload goes to the core server itself, the SOAP
// request through the local relay.
std::string SubmissionFailure(int debugFlag, std::uint32_t result, const char* coreServer) {
  if (result == RESULT_BAD_CREDENTIALS) return DescribeCertificateResult(result);
  if (coreServer[0] == '\0') return "no core server name in the registry (CoreServer)";
  const std::string soap = "the SOAP request through the relay " + platform::RelayAddress();
  if (debugFlag != 0) return soap + " to " + coreServer + " did not succeed";
  return "neither the upload to " + std::string(coreServer) + " nor " + soap + " succeeded";
}

// A renewal that failed: the earlier files this run moved aside go back under their names,
// over the new request and an unusable certificate that arrived; files moved aside by
// earlier runs stay where they are. True when every one went back.
bool MoveBackEarlierFiles(const std::vector<MovedAsideFile>& movedAside) {
  bool allBack = true;
  for (const MovedAsideFile& file : movedAside) {
    if (platform::MoveFileReplacing(file.backup.c_str(), file.path.c_str())) {
      shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                              "GetCertificate() Renewal failed: %s moved back to %s",
                              file.backup.c_str(), file.path.c_str());
    } else {
      shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                              "GetCertificate() Renewal failed: %s not moved back to %s: %s",
                              file.backup.c_str(), file.path.c_str(),
                              platform::ErrorText(platform::LastFileError()).c_str());
      allBack = false;
    }
  }
  return allBack;
}

// The agent's files of a certificate request.
struct RequestFiles {
  char agentFolder[platform::kPathSize] = {};
  char certificate[platform::kPathSize] = {};
  char key[platform::kPathSize] = {};
  std::string credentials;
  std::string request;

  RequestFiles() {
    gateway::GetAgentFolder(agentFolder, sizeof agentFolder);
    gateway::GetBrokerFilePaths(agentFolder, certificate, key);
    credentials = platform::JoinPath(agentFolder, kStoredCredentialsFile);
    request = platform::JoinPath(agentFolder, gateway::kBrokerRequestFile);
  }
  // What a request that did not bring the certificate leaves: no key and no request.
  void DeleteKeyAndRequest() const {
    platform::DeleteFileAt(key);
    platform::DeleteFileAt(request.c_str());
  }
};

}  // namespace

std::uint32_t GetCertificate(const CertificateRequestContext& context, const char* user,
                             const char* password) {
  return RetrieveCertificate(context, user, password).result;
}

CertificateOutcome RetrieveCertificate(const CertificateRequestContext& context, const char* user,
                                       const char* password) {
  CertificateOutcome outcome;
  const RequestFiles files;
  const char* const certificatePath = files.certificate;
  const char* const keyPath = files.key;
  const std::string& credentialsPath = files.credentials;
  const std::string& requestPath = files.request;
  outcome.certificatePath = certificatePath;

  const bool hadCertificate = platform::PathExists(certificatePath);
  std::vector<MovedAsideFile> movedAside;
  const auto keepEarlierFiles = [&] {
    if (context.earlierFiles == EarlierFiles::RestoredOnFailure &&
        MoveBackEarlierFiles(movedAside) && hadCertificate) {
      outcome.reason += "; the earlier certificate was kept";
    }
  };

  if (!CreateBrokerRequest(&outcome.reason, &movedAside)) {
    outcome.result = RESULT_REQUEST_FAILED;
    keepEarlierFiles();
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "GetCertificate() Request not made: %s",
                            outcome.reason.c_str());
    return outcome;
  }

  char coreServer[kServerNameSize] = {};
  gateway::GetCoreServerName(coreServer, sizeof coreServer);

  std::uint32_t result = RESULT_NOT_RECEIVED;
  if (context.debugFlag == 0 &&
      PostCertificate(coreServer, requestPath.c_str(), context.proxy.c_str())) {
    result = kCertificateReceived;
  } else {
    std::string storedUser;
    std::string storedPassword;
    if ((user == nullptr || user[0] == '\0') && platform::PathExists(credentialsPath.c_str())) {
      ReadStoredCredentials(credentialsPath.c_str(), storedUser, storedPassword);
      user = storedUser.c_str();
      password = storedPassword.c_str();
    }
    result = PostSoapRequest(coreServer, requestPath.c_str(), certificatePath, user, password);
    if (result != kCertificateReceived) {
      shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                              "GetCertificate() Neither post method succeeded");
      outcome.reason = SubmissionFailure(context.debugFlag, result, coreServer);
    }
  }

  if (result == kCertificateReceived) {
    result =
        AwaitCertificate(context, certificatePath, keyPath, requestPath, credentialsPath, outcome);
  }
  if (result != kCertificateReceived) {
    files.DeleteKeyAndRequest();
    keepEarlierFiles();
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "GetCertificate() Failed with 0x%08X: %s",
                            static_cast<unsigned>(result), outcome.reason.c_str());
  }
  outcome.result = result;
  return outcome;
}

void AbandonCertificateRequest() {
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                          "AbandonCertificateRequest() Request abandoned; key and request removed");
  RequestFiles().DeleteKeyAndRequest();
}

}  // namespace gw::enrol
