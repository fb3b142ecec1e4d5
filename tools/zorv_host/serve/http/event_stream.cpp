/*
 * Builds the texts of the event stream, each ending in the blank line that closes it.
 */
#include "event_stream.h"

#include "response_headers.h"

std::string streamStart() {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
    for (const auto& [name, value] : securityHeaders()) head += name + ": " + value + "\r\n";
    return head + "Connection: close\r\n\r\nretry: 1000\n\n";
}

// The JSON must stand on one line, since a raw line break would end the data field early.
std::string streamMessage(std::size_t number, const std::string& json) {
    return "id: " + std::to_string(number) + "\ndata: " + json + "\n\n";
}

std::string skippedEntries(std::size_t count) { return ": " + std::to_string(count) + " entries were skipped\n\n"; }

std::string heartbeatComment() { return ": still here\n\n"; }
