// Scenario files: what a host does to a script, one action a line.
//
//   # a comment; blank lines are ignored
//   set PANEL CONTROL PROPERTY=VALUE    the user types: the property changes, no event
//   press PANEL CONTROL [PATH[=VALUE]]  a control event (NOTIFY_CONTROL); PATH defaults to "pressed"
//   status DEVICE INDEX [TEXT]          a device reports TEXT for INDEX (NOTIFY_STATUS)
//   parent [PATH]                       a parent command (NOTIFY_PARENT); the reply is handed back
//   pointer                             NOTIFY_POINTER with a host buffer
//   record                              NOTIFY_RECORD with a host record
//   integer N                           NOTIFY_INTEGER carrying N
//   notify KIND null|text [TEXT]        a raw notify with any kind, to probe bad input
//   expect COMMAND                      the next command of the previous action is COMMAND
//   expect-none                         the previous action sent no (further) command
//   unload                              destroy the script (done at the end if not given)
//
// Texts run to the end of the line and may use \xNN for any byte and \\ for "\".
// A whole file is parsed before anything is played; a bad line is reported with the
// file name, its line number and what was expected there.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

enum class action_kind { set, press, status, parent, pointer, record, integer, notify, expect, expectNone, unload };

struct scenario_action {
    action_kind kind;
    int line;
    std::string panel;    // set, press
    std::string control;  // set, press
    std::string text;     // set: PROPERTY=VALUE; press and parent: the path; status: the text; expect: the command
    int number = 0;       // status: device; integer: the value; notify: the kind
    int index = 0;        // status
    bool nullPayload = false;  // notify
};

struct scenario {
    std::string name;
    std::vector<scenario_action> actions;
};

class scenario_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws scenario_error with "NAME:LINE: expected ..." for the first bad line.
scenario parseScenario(const std::string& text, const std::string& name);

// The default scenario: the panel script's whole job.
const char* defaultScenarioText();
