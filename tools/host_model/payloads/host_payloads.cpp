/*
 * Builds each event record over memory its payload object owns, so a record must not outlive its
 * payload.
 */
#include "host_payloads.h"

#include <cstddef>
#include <cstring>

control_payload::control_payload(const std::string& panel, const std::string& id, const std::string& path)
    : panel_(panel), id_(id), command_(path.c_str()) {
    // The record points into this object's own members, which is why copying is deleted.
    record_.panel = panel_.c_str();
    record_.id = id_.c_str();
    record_.command = &command_;
}

status_payload::status_payload(int device, int index, const std::string& text)
    : storage_(new unsigned char[offsetof(status_record, text) + text.size() + 1]()) {
    status_record* r = record();
    r->device = device;
    r->index = index;
    std::memcpy(r->text, text.c_str(), text.size() + 1);
}
