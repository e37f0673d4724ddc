// Opening a web address in the user's browser (the "Home" command). Tests replace it.
#pragma once

#include <functional>
#include <string>

namespace zozava::platform {

// Nothing happens for an empty address or one the desktop cannot open; nothing is reported.
void openWebAddress(const std::string& address);

// Replaces the opening (tests); an empty hook restores it.
void setWebAddressHook(std::function<void(const std::string&)> hook);

}  // namespace zozava::platform
