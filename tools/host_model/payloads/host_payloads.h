// What a host hands to a script's notify, built the way a host lays it out: the
// records of control and status events, and the value of NOTIFY_INTEGER.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <zorv/parsed_command.h>
#include <zorv/zorv_records.h>

// A control event with its panel, control identifier and command path.
class control_payload {
public:
    control_payload(const std::string& panel, const std::string& id, const std::string& path);
    control_payload(const control_payload&) = delete;
    control_payload& operator=(const control_payload&) = delete;
    control_record* record() { return &record_; }

private:
    std::string panel_;
    std::string id_;
    parsed_command command_;
    control_record record_{};
};

// A status event: the record with its text stored inline.
class status_payload {
public:
    status_payload(int device, int index, const std::string& text);
    status_record* record() { return reinterpret_cast<status_record*>(storage_.get()); }

private:
    std::unique_ptr<unsigned char[]> storage_;
};

// NOTIFY_INTEGER carries its value in the payload pointer itself.
inline void* integerPayload(int value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }
