# Build settings: cache variables written into one generated header,
# build/generated/BuildSettings.h. Defaults match the local service stand-in.
set(FL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

set(FL_ENDPOINT_URL "http://127.0.0.1:18080/req.aspx" CACHE STRING "HTTP request endpoint")
set(FL_APP_VERSION "17" CACHE STRING "application version number sent to the version check")
set(FL_APP_DOWNLOAD_URL "http://127.0.0.1:18080/download" CACHE STRING "download address carried by share texts")
set(FL_ANALYTICS_KEY "local-analytics-key" CACHE STRING "analytics kit application key")
set(FL_SHARE_KEY "local-share-key" CACHE STRING "sharing kit key")
set(FL_WEIBO_KEY "local-weibo-key" CACHE STRING "microblog key")
set(FL_WEIBO_SECRET "local-weibo-secret" CACHE STRING "microblog secret")
set(FL_WECHAT_APP_ID "local-wechat-app-id" CACHE STRING "messaging-app id")
set(FL_PAY_PARTNER_ID "local-partner" CACHE STRING "payment partner id")
set(FL_PAY_MERCHANT_ID "local-merchant" CACHE STRING "payment merchant id")
set(FL_ALIPAY_SELLER "seller@finlive.example" CACHE STRING "Alipay seller account")
set(FL_ALIPAY_NOTIFY_URL "http://127.0.0.1:18080/alipay/notify" CACHE STRING "Alipay notify address")
set(FL_ALIPAY_SHOW_URL "http://m.alipay.com" CACHE STRING "Alipay show address")
# The payment kits' stand-ins: where the messaging app's pay server reports a paid prepay order,
# and the key that signs the notices both stand-ins send (the service stand-in checks it).
set(FL_WXPAY_NOTIFY_URL "http://127.0.0.1:18080/wxpay/notify" CACHE STRING "WeChat Pay notify address (stand-in)")
set(FL_PAY_NOTIFY_KEY "local-pay-notify-key" CACHE STRING "key of the payment stand-ins' notices")
set(FL_SPEECH_APP_ID "local-speech" CACHE STRING "speech kit id")
set(FL_RECHARGE_DES_KEY "20161230" CACHE STRING "DES key of the recharge order (8 ASCII digits)")
# A build folder configured before the key had its default holds an empty one.
if(FL_RECHARGE_DES_KEY STREQUAL "")
  set_property(CACHE FL_RECHARGE_DES_KEY PROPERTY VALUE "20161230")
endif()
set(FL_FILE_SERVER_HOST "127.0.0.1" CACHE STRING "host of the file server of remote file addresses")
set(FL_WXES_SIGNATURE_SECRET "local-wxes-secret" CACHE STRING "secret behind the client-id signature")
# Live audio (append its settings below).
set(FL_LIVEAUDIO_PASSWORD "liveaud" CACHE STRING "live-audio session password (7 lower-case letters)")
set(FL_LIVEAUDIO_HANDSHAKE_KEY "fl-live-audio-key" CACHE STRING "live-audio handshake key (17 ASCII bytes)")
set(FL_LIVEAUDIO_DH_PRIME "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF" CACHE STRING "1024-bit Diffie-Hellman prime of the secure live-audio link (256 hexadecimal digits)")
# DES initialisation vectors of the recharge reply (8 bytes each, 16 hexadecimal digits).
set(FL_DES_DECRYPT_IV "0102030405060708" CACHE STRING "DES-CBC decryption vector (16 hex digits)")
set(FL_DES_ENCRYPT_IV "0807060504030201" CACHE STRING "DES-CBC encryption vector (16 hex digits)")
# Live room: the room service's domain carried in every room packet, and the base address of
# the rooms' video streams (the room number is appended after one "/"); empty: "/live/" on the
# request endpoint's host and port.
set(FL_ROOM_DOMAIN "live.finlive.local" CACHE STRING "room service domain sent in room packets")
set(FL_VIDEO_BASE_URL "" CACHE STRING "base address of the rooms' video streams (empty: /live/ on the endpoint's host)")
# A build folder configured before holds the old default, which named the endpoint's default
# host and port: it means the same as empty.
if(FL_VIDEO_BASE_URL STREQUAL "http://127.0.0.1:18080/live/")
  set_property(CACHE FL_VIDEO_BASE_URL PROPERTY VALUE "")
endif()
# News-flash tab: the app's page in the platform's app store, where the calendar invites a rating.
set(FL_APP_STORE_URL "http://127.0.0.1:18080/appstore" CACHE STRING "the app's page in the app store")

# Wallet: the withdrawal-verification page ("认证方式").
set(FL_WITHDRAW_VERIFY_URL "http://127.0.0.1:18080/web/renzheng.html" CACHE STRING "withdrawal-verification page")

configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in ${FL_GENERATED_DIR}/BuildSettings.h @ONLY)
