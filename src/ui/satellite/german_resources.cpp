// The German satellite resource module (DEUgwrt.so): the program's dialogs and strings in
// German, exported as one resource table.
#include "ui/resource_layout.h"

namespace gw::ui {

namespace {

// Designated initializers must follow the order in which ResourceTexts declares its members. Being
// constexpr, the whole set can serve as the template argument of ResourceLayout below.
// toolkitLanguage "de" makes the toolkit's own texts German as well, and the script writer picks
// LANG_GERMAN from it. The texts are UTF-8: "Schließen" is 10 bytes because ß takes two, and a
// string loaded into a short buffer is cut before a whole character, never inside one.
constexpr ResourceTexts kGerman{
    .toolkitLanguage = "de",
    .mainCaption = "Corvane Gatehouse",
    .close = "Schließen",
    .gatehouseLabel = "Gatehouse:",
    .certificateGroup = "Corvane-Benutzerzertifikat",
    .certificateIntro = "Fordern Sie ein Zertifikat für Agenten mit Corvane Gatehouse an.  "
                        "Geben Sie einen Corvane-Benutzer und sein Kennwort ein, keinen "
                        "Gatehouse-Benutzer.",
    .userLabel = "Corvane-Benutzer:",
    .passwordLabel = "Kennwort:",
    .send = "Senden",
    .test = "Testen",
    .testWithoutUser = "Ohne Benutzernamen und Kennwort wird geprüft, ob ein gültiges "
                       "Zertifikat vorhanden ist, und die Verbindung über das Gatehouse zum "
                       "Core getestet.",
    .testWithUser = "Mit Benutzernamen und Kennwort wird die Verbindung über das Gatehouse "
                    "getestet, ohne das Zertifikat zu prüfen.",
    .internetIntro = "Für eine Verbindung über das Corvane Gatehouse brauchen Sie Zugang zum "
                     "Internet.  Möglicherweise hat Ihr Administrator den Internetzugang über "
                     "einen Proxyserver eingerichtet.",
    .gatehouseName = "Gatehouse-Name:",
    .gatehouseAddress = "Gatehouse-IP-Adresse:",
    .proxyIntro = "Geben Sie die Proxyeinstellungen unten ein.  Was Sie nicht angeben, wird "
                  "aus den Einstellungen des Internet Explorers übernommen.",
    .proxyAddress = "Adresse:",
    .proxyPort = "Port:",
    .proxyUser = "Benutzer:",
    .proxyPassword = "Kennwort:",
    .routeIntro = "Der Corvane-Agent kann selbst den besten Weg zum CVFW-Core wählen oder "
                  "Zeit sparen, wenn er die aktuelle Verbindung kennt.",
    .routeDynamic = "Verbindungsweg automatisch bestimmen",
    .routeDirect = "Direkt mit dem CVFW-Core verbinden",
    .routeGateway = "Über das Gatehouse verbinden",
    .update = "Speichern",
    .working = "Wird ausgeführt...",
    .tabCertificate = "Zertifikat anfordern",
    .tabGateway = "Gateway-Einstellungen",
    .certificatePresent = "Hinweis:  Das Clientzertifikat ist bereits vorhanden.",
    .certificateAbsent = "Hinweis:  Das Clientzertifikat ist nicht vorhanden.  Wählen Sie "
                         "„Senden“, um ein Zertifikat abzurufen.",
    .success = "Erfolgreich",
    .failure = "Fehlgeschlagen",
    .caption = "Corvane Gatehouse",
    .certificateReceived = "Das Zertifikat wurde abgerufen.",
    .credentialsRefused = "Benutzername oder Kennwort ist ungültig.",
    .certificateFailed = "Das Zertifikat konnte nicht abgerufen werden.",
    .quitUnsaved = "Die Gateway-Einstellungen wurden nicht gespeichert.  Möchten Sie beenden, "
                   "ohne zu speichern?",
    .stopWaiting = "Warten beenden und schließen?",
};

}  // namespace

// extern "C" gives the table external linkage and an unmangled name, and default visibility
// exports it from the library, so a lookup of kResourceTableSymbol finds it. Without the export
// the loader falls back to the empty table, where every dialog and string lookup fails. The
// resource script writer links against this same name to write the German script for Windows.
extern "C" __attribute__((visibility("default"))) const ResourceTable gatewright_resource_table =
    ResourceLayout<kGerman>::kTable;

}  // namespace gw::ui
