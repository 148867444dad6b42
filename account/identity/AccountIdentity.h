// AccountIdentity: what the identity pages share besides their look: the character filter of
// the account fields, the parameters of the login and registration requests, the identity a
// login, one-key entry or registration writes, and the texts of the identity error codes.
// The session tokens "Token" and "LoginToken" live only in the credential store; they and
// the replies that carry them are never logged. Main thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/render/AttributedText.h"

namespace AccountIdentity {

// The account character filter: a replacement of exactly one character (one UTF-16 unit)
// must be A-Z, a-z, 0-9, '-', '.' or '_'; any other is refused with the toast "非法字符不可用"
// (2.0 s). Longer replacements and deletions pass.
bool filterAllows(const std::string& replacement);
// The length rule: a non-empty replacement whose range starts at `limit` or later (UTF-16
// units) is refused.
bool lengthAllows(platform::TextRange range, const std::string& replacement, std::size_t limit);
// A text's length as the platform counts it (UTF-16 units).
std::size_t textLength(const std::string& text);

// A reply's "Code" turned into text, whatever its JSON type, compared with "0".
bool codeTextIsZero(const platform::Value& code);

// The parameters of login (110008) and registration (110007).
platform::Dict loginParams(const std::string& name, const std::string& password);

// Writes the identity of a success reply's first "Data" element: "NickNum", "Token",
// "LoginToken", "NickName", "UserId", "UserHeadImage", then flushes. Login and registration
// give the typed name as "NickNum" and write "UserId" only when present; a one-key entry
// (no typed name) takes "NickNum" from the reply's "UserName" and writes "UserId" as the
// decimal text of its integer value. Any other missing field removes its key. False (nothing
// written) when there is no element, or for a one-key entry without a "UserId".
bool storeIdentity(const platform::Value& reply, const std::optional<std::string>& typedName);

// Moves a "Token" or "LoginToken" found in the settings store into the credential store.
void moveTokensToCredentialStore();

// The text of an identity error code ("" for codes not in the table).
std::string getErrorStringWithCode(long long code);

}  // namespace AccountIdentity
