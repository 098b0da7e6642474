// Where the relay puts the diagnostic file of a test: the machine's temp folder, named
// "cvgh" + the local port of the test connection + ".diag".
#pragma once

class ConnectionTest;

// The temp folder with a trailing '/' into `buffer`: the system temp folder, else the
// fallback one. None is ever created: the relay writes its files only where a temp
// folder exists. 0 on success, 1 when there is none or it does not fit `size`.
int GetTempFolder(char* buffer, unsigned size);

// The path of the test's diagnostic file into `buffer` (a path buffer is enough). False,
// with `buffer` empty, when the test asked for no diagnostic file, has no local port
// yet, or no temp folder exists (none is created for it).
bool GetDiagFileName(const ConnectionTest& test, char* buffer, unsigned size);
