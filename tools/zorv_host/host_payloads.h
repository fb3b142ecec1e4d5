// The records a host hands to a script, built the way a host lays them out.
#pragma once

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
