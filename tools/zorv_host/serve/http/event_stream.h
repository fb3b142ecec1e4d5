// event_stream: the texts of serve's event stream (Server-Sent Events), as they go on
// the wire. One trace entry is one message, numbered by the entry, so that a client
// that reconnects with Last-Event-ID (or ?from=N) takes up where it left off.
#pragma once

#include <cstddef>
#include <string>

// The answer's head (status line, response_headers.h, the stream's type, Connection:
// close, the blank line) and the client's retry time.
std::string streamStart();
// "id: N\ndata: JSON\n\n".
std::string streamMessage(std::size_t number, const std::string& json);
// A comment saying that `count` entries are no longer kept and were skipped.
std::string skippedEntries(std::size_t count);
// A comment sent when the stream has been quiet, so that a closed one is noticed.
std::string heartbeatComment();
