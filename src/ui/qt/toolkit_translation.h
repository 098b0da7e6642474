// The toolkit's own texts (the buttons of message boxes) in the language of the
// resources, so that a German question is not answered with "Cancel".
#pragma once

namespace gw::shell {
class ResourceModule;
}  // namespace gw::shell

namespace gw::ui {

// Installs the toolkit's translation for the language of `resources` (none for the
// program's English ones). False when there is none to install, or it is not installed
// on this machine: the toolkit's English texts then stay.
bool TranslateToolkit(const shell::ResourceModule& resources);
// Removes it again (before the application goes).
void UntranslateToolkit();

}  // namespace gw::ui
