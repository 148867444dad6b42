// SaveRoom: the property-list files in Documents: the current identity's
// collected rooms ("<id>StoreUpRooms.plist"), the quote categories
// ("StoreKinds.plist"), the room categories ("NewKinds.plist" or another
// name handed in) and the logged-in user's unread counts
// ("<UserId>UnReadMsg.plist"). Every operation reads and writes the file at
// once, except the unread counts: they are kept in memory and written once per
// run-loop turn (a burst of messages costs one write), atomically. Main thread.
//
// An identity becomes part of a file name only when it is a plain decimal
// id; any other identity is refused (logged) and reads as nothing.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class SaveRoom {
  public:
    // Collected rooms of "UserId", else "TempUserId" (decided at every call).
    // getPath() is "" when there is no usable identity.
    static std::string getPath();
    static platform::List readRooms();  // nullptr when missing or unreadable
    static bool saveAllRoom(const platform::List& rooms);
    // Appends the row (the id is not used; no duplicate test).
    static bool saveRoomID(const platform::Value& roomId, const platform::Dict& row);
    // Removes every row whose "LiveId" equals the id as a 64-bit integer.
    static void deleteRoomID(const platform::Value& roomId);
    static bool isSaveRoomID(const platform::Value& roomId);
    static void deleteAll();

    // Quote categories, one file for all users.
    static bool saveAllKind(const platform::List& kinds);
    static platform::List getKindNames();
    // Room categories under a file name of Documents (a plain name only).
    static bool saveNewAllKind(const platform::List& kinds, const std::string& filename);
    static platform::List getNewKindNames(const std::string& filename);

    // Unread counts per conversation of "UserId" (guests share "(null)").
    static std::string getPathUnread();
    // Keeps the counts; the file is written at the end of the turn. False when there is no
    // file to keep them in.
    static bool saveUnreadMsg(const platform::Dict& counts);
    static platform::Dict readUnreadMsg();  // a copy; nullptr when missing or unreadable
    static void deleteUnread();
    // Writes kept counts now (entering the background, quitting).
    static void flushUnread();
    // Removes the temporary files of atomic writes that an earlier run left in Documents when
    // it was killed (named "<file>.tmp-<pid>"). Called once at launch.
    static void removeStaleTemporaryFiles();

    // True for a non-empty text of ASCII digits only.
    static bool isPlainId(const std::string& identity);
};
