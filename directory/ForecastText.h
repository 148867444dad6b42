// Forecast texts: the markup the forecast list and detail give the rich-text label, the
// "<br>" line breaks the service writes into forecast and comment texts, and the text form
// of reply values that come as numbers or texts ("Id", "OwnerId", "AddTime"). Main thread.
#pragma once

#include <string>

#include "platform/foundation/Value.h"

// With no time: the text inside "<font>"; with a time: the time in red, two no-break
// spaces, then the text.
std::string forecastMarkup(const std::string& content, const std::string& time = {});
// Every "<br>" (any case, "<br/>" too) replaced by `with`.
std::string replaceBreaks(const std::string& text, const std::string& with);
// A text as it stands, a number as decimal text, anything else "".
std::string textOfValue(const platform::Value& v);
