// A host whose objects follow the platform's own C++ ABI (MSVC's): its callback
// object, its virtual calls into the script and its deletion of the script are
// compiled with clang for i686-pc-windows-msvc. This C interface lets a test built
// with MinGW drive it. Script pointers travel as void*, since the two sides see
// zorv_client_callback through different compilers.
#pragma once

extern "C" {

struct msvc_host;

msvc_host* msvc_host_create(void);
void msvc_host_free(msvc_host* host);

// The reply the host gives to every TG command ("NAME=VALUE"); null for none.
void msvc_host_set_tg_reply(msvc_host* host, const char* reply);
int msvc_host_command_count(const msvc_host* host);
const char* msvc_host_command(const msvc_host* host, int position);
int msvc_host_buffers_out(const msvc_host* host);
int msvc_host_buffers_back(const msvc_host* host);

// Calls the module's export with this host's callback object; returns the script.
void* msvc_host_load(msvc_host* host, void* load_function, const char* path);
// A button press: a control_record for `panel` and `id` through the script's notify.
char* msvc_host_press(void* script, const char* panel, const char* id);
// A status event: a status_record for `device` and `index` with `text`.
char* msvc_host_status(void* script, int device, int index, const char* text);
// notify through the script's table.
char* msvc_host_notify(void* script, void* payload, int kind);
// A parent command `path`: the decimal number its reply begins with, the reply handed
// back; -1 without a reply.
int msvc_host_parent_number(void* script, const char* path);
// `delete` through the script's virtual destructor.
void msvc_host_delete(void* script);
// Table entry 0 called with flags 0: destroys without freeing; returns its result.
void* msvc_host_destroy_in_place(void* script);
}
