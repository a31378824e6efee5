#pragma once

// Entries of the server's template problem log written by the console.

// Appends {now as local wall-clock seconds, origin, text} to the template log
// (at most kTPLLogTextBytes of the text). Origins of the user transfers: 1100
// device users read, 1200 receive started, 1300 overwrite transfer, 1400
// transfer, 1500 synchronise. Answers 1; a refusal of the library is not reported.
int WriteTPLLog(const char* szText, int nOrigin);
