// The control interface over HTTP, for tests that run the stand-in as a child process. Every
// body and reply is JSON; "link" is "main" or "second"; "connection" 0 or absent means every
// connection of the link; bytes travel as hex text ("bodyHex", "hex").
//   POST /control/push   {"link", "connection"?, "identity"?, "type", "body"? | "bodyHex"?,
//                         "session"? (1), "command"? (254), "count"? (1), "order"? (0),
//                         "flag"? (0)}                       -> {"sent": n}
//   POST /control/raw    {"link", "connection"?, "hex"}        -> {"sent": n}
//   POST /control/close  {"link", "connection"?}               -> {"closed": n}
//   POST /control/silence {"http"?: bool, "code"?: text, "silent"?: bool,
//                          "main"?: bool, "second"?: bool}    -> {}
//   POST /control/reply  {"code", "body", "status"? (200)} or {"code", "remove": true} -> {}
//   POST /control/message {"identity", "message": {JSON object}, "type"? (10010),
//                          "sender"? ("0")}   -> {"sent": n} (kept for the user's 10012 when
//                                                 it is not connected: n = 0)
//   POST /control/clear                                         -> {} (forgets what was received)
//   GET  /control/ports                 -> {"http", "main", "second", "audio"}
//   GET  /control/received?link=main    -> {"packets": [{"connection", "command", "session",
//                                           "count", "order", "type", "body", "bodyHex",
//                                           "problem"}]}
//   GET  /control/requests              -> {"requests": [{"code", "json"}]}
//   GET  /control/connections?link=main -> {"connections": [{"id", "identity", "open"}]}
// A bad body answers status 400 with {"error": text}. Runs on the HTTP server's threads.
#pragma once

namespace httplib {
class Server;
}

namespace service {

class Service;

void addControlRoutes(httplib::Server& server, Service& service);

}  // namespace service
