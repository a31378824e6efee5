#pragma once

// The text shown for a negative device or library result code.

// String id of "Unknown error", the text of every code not in the table.
constexpr int IDS_UNKNOWN_ERROR = 11999;

// The string id of the code's text; 11999 "Unknown error" for any value not
// in the table (0 and positive values included).
int GetErrorMessageID(int nResult);
