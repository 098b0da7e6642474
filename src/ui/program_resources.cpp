// The program's own resources: the dialogs and strings in English.
#include "ui/resource_layout.h"

namespace gw::ui {

namespace {

// The designated initializers follow the declaration order of the ResourceTexts fields, as C++20
// requires, so a new text goes in at the same place as its field. The object is constexpr because
// ResourceLayout takes it as a template argument. The caption and mainCaption fields carry the
// same words; working... and the two Test notes are full sentences shown as they stand.
constexpr ResourceTexts kEnglish{
    .toolkitLanguage = "",
    .mainCaption = "Corvane Gatehouse",
    .close = "Close",
    .gatehouseLabel = "Gatehouse:",
    .certificateGroup = "Corvane user certificate",
    .certificateIntro = "Request a certificate to use with Corvane Gatehouse-enabled agents.  "
                        "Enter a Corvane user and password, not a Gatehouse user.",
    .userLabel = "Corvane user:",
    .passwordLabel = "Password:",
    .send = "Send",
    .test = "Test",
    .testWithoutUser = "If a user name and password are not specified, checks for a valid "
                       "certificate and tests the connection through the Gatehouse to the core.",
    .testWithUser = "If a user name and password are specified, tests the connection through "
                    "the Gatehouse without checking for a valid certificate.",
    .internetIntro = "To connect through the Corvane Gatehouse, you must be able to access the "
                     "Internet.  Your administrator may have configured your site to access the "
                     "Internet through a proxy server.",
    .gatehouseName = "Gatehouse Name:",
    .gatehouseAddress = "Gatehouse IP Address:",
    .proxyIntro = "Enter manual proxy server settings below.  Internet Explorer proxy settings "
                  "will be substituted for any proxy settings that you don't specify.",
    .proxyAddress = "Address:",
    .proxyPort = "Port:",
    .proxyUser = "User Name:",
    .proxyPassword = "Password:",
    .routeIntro = "The Corvane software agent can choose the best method to connect to the CVFW "
                  "core, or it can save time by knowing the current connection.",
    .routeDynamic = "Dynamically determine connection route",
    .routeDirect = "Connect directly to CVFW core",
    .routeGateway = "Connect using the Gatehouse",
    .update = "Update",
    .working = "Working...",
    .tabCertificate = "Certificate request",
    .tabGateway = "Gateway information",
    .certificatePresent = "Note:  The client certificate is already present.",
    .certificateAbsent =
        "Note:  The client certificate is not present.  Select Send to retrieve a certificate.",
    .success = "Success",
    .failure = "Failure",
    .caption = "Corvane Gatehouse",
    .certificateReceived = "Successfully retrieved certificate.",
    .credentialsRefused = "User name or password was invalid.",
    .certificateFailed = "Failed to retrieve certificate.",
    .quitUnsaved =
        "The Gateway information has not been saved.  Do you want to quit without saving?",
    .stopWaiting = "Stop waiting and close?",
};

}  // namespace

// ResourceLayout builds its table from kEnglish, and kTable is a static member of that one
// instantiation. Every call therefore returns the same table, and the reference stays valid for
// the whole process. The English texts are the only set here, so this is the table the program's
// resources resolve to.
const ResourceTable& ProgramResourceTable() { return ResourceLayout<kEnglish>::kTable; }

}  // namespace gw::ui
