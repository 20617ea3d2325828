#pragma once
// The rule that turns a driver's diagnostic text into the message the user reads.

#include <string>
#include <string_view>

namespace dataaccess {

// Drops the leading "[vendor][component]" groups that drivers and the driver manager put before the server's own
// text, then trailing blanks, line breaks and full stops (the error display adds its own full stop).
std::u16string cleanErrorText(std::u16string_view diagnostic);

// Drops only the leading "[vendor][component]" groups: the server's text as it was sent. Every diagnostic becomes
// the user's text through here, so this is also where the password of a connection string quoted in it is taken
// out (password_mask.h).
std::u16string withoutDriverPrefixes(std::u16string_view diagnostic);

// The system's own words for an errno value, as a message quotes them.
std::u16string systemReason(int error);

}  // namespace dataaccess
