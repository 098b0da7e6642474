// The diagnostic file the relay writes about a test: where it lies (the machine's temp
// folder, named "cvgh" + the local port of the test connection + ".diag"), waiting for
// it, telling when the relay has finished it, and removing it.
#pragma once

namespace gw::conntest {

class ConnectionTest;

// The temp folder with a trailing '/' into `buffer`: the system temp folder, else the
// fallback one. None is ever created: the relay writes its files only where a temp
// folder exists. 0 on success, 1 when there is none or it does not fit `size`.
int GetTempFolder(char* buffer, unsigned size);

// The path of the test's diagnostic file into `buffer` (a path buffer is enough). False,
// with `buffer` empty, when the test asked for no diagnostic file, has no local port
// yet, or no temp folder exists (none is created for it).
bool GetDiagFileName(const ConnectionTest& test, char* buffer, unsigned size);

// True when the file exists, is not empty and its size differs from the test's last seen
// size, which it then becomes.
bool DiagFileGrew(ConnectionTest& test, const char* path);

// Waits until the test's file has appeared and grown: at most 51 looks, 200 ms apart
// (about 10 seconds), fewer when the test is cancelled. True when a size was seen. The last seen size is then cleared, so
// that the renderer's next growth test sees the file as changed.
bool WaitForDiagFile(ConnectionTest& test);

// True while the relay still writes the file: it holds an exclusive flock on it for as
// long as it writes. No name, no file, anything but a regular file at the name (a link
// is not followed), or a file already deleted by DeleteDiagFile: false.
bool IsDiagFileBusy(const ConnectionTest& test);

// Removes the test's file; false when no name can be built or the removal failed. Either
// way the busy test says no from then on: a file that cannot be removed (another user's,
// in the shared temp folder, locked for ever) must not keep the renderer waiting. Linux
// removes a file that another process still holds open (the relay still writing it): it
// disappears from the folder at once and its space goes when the writer closes it, so
// no removal at the next restart is needed.
bool DeleteDiagFile(ConnectionTest& test);

}  // namespace gw::conntest
