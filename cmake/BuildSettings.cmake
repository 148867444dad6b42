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
set(FL_SPEECH_APP_ID "local-speech" CACHE STRING "speech kit id")
set(FL_RECHARGE_DES_KEY "" CACHE STRING "DES key of the recharge reply")
# Live audio (append its settings below).

configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in ${FL_GENERATED_DIR}/BuildSettings.h @ONLY)
