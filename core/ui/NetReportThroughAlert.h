// The network code's reports (NetReport) shown through WDAlert: the start-up chain's loading
// indicator and its timed messages as toasts. The chain hides its indicator by its own
// time-out and then tells the user itself, so its indicator keeps that time instead of
// WDAlert's limit (one time-out, one toast). The composition root installs it at launch.
// Main thread.
#pragma once

void reportNetworkThroughAlert();
