#include <zorv/zorv_records.h>

#include <cstring>

#include "zorv_string_access.h"

zorv_string control_notify::panel() const { return zorv_string(record_ ? record_->panel : nullptr); }

zorv_string control_notify::id() const { return zorv_string(record_ ? record_->id : nullptr); }

zorv_string control_notify::command() const {
    return zorv_string(record_ && record_->command ? record_->command->name : nullptr);
}

zorv_string control_notify::value() const {
    return zorv_string(record_ && record_->command ? record_->command->value : nullptr);
}

zorv_string status_notify::text() const { return zorv_string(record_ ? record_->text : nullptr); }

void status_notify::copyText(zorv_string& into) const {
    const char* const text = textView();
    zorv_string_access::store(into, text, static_cast<unsigned int>(std::strlen(text)));
}
