// PageRegistry: the composition root's list of the pages that one subsystem opens and
// another builds (see core/ui/Pages.h). Run once by the application delegate at launch,
// before any page exists. Main thread.
#pragma once

void registerPages();
