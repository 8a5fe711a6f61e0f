// The program's aria2 as the settings describe it: its own managed aria2c, or the user's at a fixed address.
#pragma once

#include <memory>

#include "aria2/Aria2Access.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"

namespace quenlix {

// The records live in the data folder ($XDG_DATA_HOME/quenlix) in either mode; a managed aria2c keeps its
// session there and saves into [aria2] dir (else the desktop's download folder).
std::shared_ptr<Aria2Access> Aria2AccessFor(const Settings& settings);
// The same for a program whose settings may change while it runs: a user's aria2 is reached at the address and
// with the secret the store holds at each call. The mode and a managed aria2c's folder are taken once.
std::shared_ptr<Aria2Access> Aria2AccessFor(const std::shared_ptr<SettingsStore>& store);

}  // namespace quenlix
