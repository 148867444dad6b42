// The pages of subsystems that are not built yet. Each stands in under the class name that
// its subsystem will give it, as an empty page with its title, so that the tab frame and the
// application object can name it; PageRegistry hands them to the pages that open them. A
// subsystem that lands replaces its classes here with its own header. Main thread.
#pragma once

#include <string>

#include "account/identity/ChangeMineViewController.h"
#include "account/identity/FindPasswordViewController.h"
#include "account/identity/LockTelephoneViewController.h"
#include "account/identity/LoginViewViewController.h"
#include "account/identity/RegistViewController.h"
#include "account/wallet/MoneyPacketViewController.h"
#include "core/ui/EmptyPage.h"

// Tab roots.
