#pragma once

// What the authentication library says stands in the way of the server
// connection, added to a status text after a connection attempt.

#include <wx/string.h>

// `status` followed by the detail ("Cannot connect to server: Store
// /home/a/ostrel.db: Permission denied"), or `status` alone when there is
// none. The whole line also goes to standard error, so that a console started
// from a terminal or a service says why it cannot go on.
wxString WithServerConnectionDetail(const wxString& status);
