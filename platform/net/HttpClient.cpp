/*
 * Runs HTTP transfers on one worker thread that drives a curl multi handle, while the completions
 * stay on the loop's side. send() prepares a Job for the worker and an Exchange with a timer for
 * the loop, then queues the job under Shared::mu and wakes the worker. The worker performs its
 * active jobs and passes each result to deliver, which posts finish() to the loop. Reply, time-out
 * and cancel all end in finish(), and the first to take the Exchange out runs the completion.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/foundation/Log.h"

namespace platform {

namespace {

void globalInit() {
    // The static's initializer runs once per process, however many clients are built; curl wants
    // this call before its other functions are used.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

struct BodySink {
    std::string body;
    size_t limit = 0;  // 0: none
    bool overflowed = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t n = size * count;
    // With a limit of 10 and 8 bytes held, a chunk of 2 is appended and a chunk of 3 is refused
    // whole. The flag lets run() report kErrorTooLarge, since a write error by itself would map to
    // kErrorOther.
    if (sink->limit != 0 && sink->body.size() + n > sink->limit) {
        sink->overflowed = true;
        return 0;  // curl ends the transfer with a write error
    }
    sink->body.append(data, n);
    return n;
}

Status transportError(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return Status::Error(HttpClient::kErrorNoConnection, curl_easy_strerror(code));
        case CURLE_OPERATION_TIMEDOUT:
            return Status::Error(HttpClient::kErrorTimedOut, "the request timed out");
        case CURLE_FILESIZE_EXCEEDED:
            return Status::Error(HttpClient::kErrorTooLarge, "the response is too large");
        default:
            return Status::Error(HttpClient::kErrorOther, curl_easy_strerror(code));
    }
}

}  // namespace

// The worker's side: one thread driving a curl multi handle.
struct HttpClient::Shared {
    // curl keeps raw pointers to request.body and response, so a Job stays at one heap address
    // from send() to release(); only the unique_ptr to it moves between the lists.
    struct Job {
        uint64_t id = 0;
        HttpRequest request;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        BodySink response;
    };

    // Guards incoming, cancelled and stopping, which both the loop's thread and the worker use.
    std::mutex mu;
    std::deque<std::unique_ptr<Job>> incoming;
    std::vector<uint64_t> cancelled;
    bool stopping = false;
    CURLM* multi = nullptr;
    std::thread worker;
    // Set by the worker for each finished exchange; delivered on the loop.
    std::function<void(uint64_t, Result<HttpResponse>)> deliver;
    std::atomic<uint64_t> ended{0};

    void run() {
        std::vector<std::unique_ptr<Job>> active;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mu);
                if (stopping) break;
                // New jobs are taken in before the cancellations are looked at, so an id cancelled
                // right after send() is already in active. In the other order the id would be
                // cleared unmatched and the transfer would run on.
                while (!incoming.empty()) {
                    std::unique_ptr<Job> job = std::move(incoming.front());
                    incoming.pop_front();
                    curl_multi_add_handle(multi, job->easy);
                    active.push_back(std::move(job));
                }
                for (uint64_t id : cancelled) {
                    auto it = std::find_if(active.begin(), active.end(),
                                           [id](const auto& j) { return j->id == id; });
                    if (it != active.end()) {
                        curl_multi_remove_handle(multi, (*it)->easy);
                        release(**it);
                        active.erase(it);
                    }
                }
                cancelled.clear();
            }
            int running = 0;
            // The lock is released by now, so send() and cancel() do not wait for network work.
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = std::find_if(active.begin(), active.end(), [msg](const auto& j) {
                    return j->easy == msg->easy_handle;
                });
                if (it == active.end()) continue;
                Job& job = **it;
                Result<HttpResponse> result = Status::Error(kErrorOther, "no result");
                // CURLE_OK means that a reply came in, whatever its HTTP status: a 404 is
                // delivered as a response with status 404.
                if (msg->data.result == CURLE_OK) {
                    HttpResponse response;
                    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &response.status);
                    response.body = std::move(job.response.body);
                    result = std::move(response);
                } else if (job.response.overflowed) {
                    result = Status::Error(kErrorTooLarge, "the response is too large");
                } else {
                    result = transportError(msg->data.result);
                }
                deliver(job.id, std::move(result));
                // Counted after deliver() returns, so whoever sees the new count knows that the
                // result has already been handed to the loop.
                ++ended;
                // msg must not be read from here on, as curl may invalidate it when the handle is
                // removed.
                curl_multi_remove_handle(multi, job.easy);
                release(job);
                active.erase(it);
            }
            // Sleeps until a socket is ready, curl_multi_wakeup() is called or a second has
            // passed. A wake-up sent before the poll begins still ends it, so a job queued during
            // the perform step is picked up without that delay.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& job : active) {
            curl_multi_remove_handle(multi, job->easy);
            release(*job);
        }
    }

    // The easy handle must be out of the multi handle by now. It is cleaned up before the header
    // list because it still points to that list.
    static void release(Job& job) {
        curl_easy_cleanup(job.easy);
        curl_slist_free_all(job.headers);
        job.easy = nullptr;
        job.headers = nullptr;
    }
};

// The loop's half of a request, used on the loop's thread alone; the worker's Job carries the same
// id.
struct HttpClient::Exchange {
    uint64_t id = 0;
    Completion completion;
    ScheduledCall timeout;
};

namespace {
// Counts across all clients of the process. Starting at 1 leaves 0 free, which ImageLoader uses
// for "no exchange".
std::atomic<uint64_t> nextId{1};
}

HttpClient::HttpClient(RunLoop& loop) : loop_(loop), shared_(std::make_shared<Shared>()) {
    globalInit();
    shared_->multi = curl_multi_init();
    // deliver is stored inside Shared, so a strong reference here would form a cycle and keep
    // Shared alive for good.
    std::weak_ptr<Shared> weak = shared_;
    std::shared_ptr<LoopHandle> loopHandle = loop_.handle();
    HttpClient* self = this;
    shared_->deliver = [weak, loopHandle, self](uint64_t id, Result<HttpResponse> result) {
        // The box lets the posted closure be copied without copying the body, and lets finish()
        // move the result out of a const capture.
        auto box = std::make_shared<Result<HttpResponse>>(std::move(result));
        loopHandle->post([weak, self, id, box] {
            if (weak.expired()) return;  // the client is gone
            self->finish(id, std::move(*box));
        });
    };
    Shared* raw = shared_.get();
    shared_->worker = std::thread([raw] { raw->run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(shared_->mu);
        shared_->stopping = true;
    }
    curl_multi_wakeup(shared_->multi);
    // After the join no other thread uses the multi handle or the queue, so the jobs not yet
    // picked up can be released without the lock.
    shared_->worker.join();
    for (auto& job : shared_->incoming) Shared::release(*job);
    curl_multi_cleanup(shared_->multi);
    for (auto& exchange : exchanges_) exchange->timeout.cancel();
}

uint64_t HttpClient::send(HttpRequest request, Completion completion) {
    const uint64_t id = nextId++;
    auto job = std::make_unique<Shared::Job>();
    job->id = id;
    job->request = std::move(request);
    CURL* easy = curl_easy_init();
    job->easy = easy;
    // Options are read from the copy inside the job, because curl does not copy the body given as
    // CURLOPT_POSTFIELDS.
    const HttpRequest& r = job->request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
    job->response.limit = r.maxBodyBytes;
    // A declared length over the limit ends the exchange before the body.
    if (r.maxBodyBytes != 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job->response);
    if (r.followRedirects) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        // A sixth redirection fails the exchange with kErrorOther.
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    // The loop's clock decides the time-out; curl's own is a backstop on real time.
    curl_easy_setopt(
        easy, CURLOPT_TIMEOUT_MS,
        long(std::chrono::duration_cast<std::chrono::milliseconds>(r.timeout).count()) + 1000L);
    if (r.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size sends a body with zero bytes in it whole; curl would otherwise measure
        // it with strlen.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(r.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.c_str());
    } else if (r.method != "GET") {
        // This changes only the word on the request line; it is CURLOPT_POSTFIELDS that makes curl
        // send a body.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        if (!r.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(r.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.c_str());
        }
    }
    for (const auto& [name, value] : r.headers) {
        job->headers = curl_slist_append(job->headers, (name + ": " + value).c_str());
    }
    // No "Expect: 100-continue" pause before the body.
    job->headers = curl_slist_append(job->headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headers);

    auto exchange = std::make_unique<Exchange>();
    exchange->id = id;
    exchange->completion = std::move(completion);
    std::weak_ptr<Shared> weak = shared_;
    exchange->timeout = loop_.schedule(r.timeout, [this, weak, id] {
        if (weak.expired()) return;
        {
            std::lock_guard<std::mutex> lock(shared_->mu);
            shared_->cancelled.push_back(id);
        }
        curl_multi_wakeup(shared_->multi);
        finish(id, Status::Error(kErrorTimedOut, "the request timed out"));
    });
    exchanges_.push_back(std::move(exchange));
    {
        std::lock_guard<std::mutex> lock(shared_->mu);
        shared_->incoming.push_back(std::move(job));
    }
    curl_multi_wakeup(shared_->multi);
    return id;
}

// The completion runs before this returns, while the worker drops the transfer later. An id that
// has already ended matches nothing on either side, so no completion runs.
void HttpClient::cancel(uint64_t id) {
    {
        std::lock_guard<std::mutex> lock(shared_->mu);
        shared_->cancelled.push_back(id);
    }
    curl_multi_wakeup(shared_->multi);
    finish(id, Status::Error(kErrorCancelled, "the request was cancelled"));
}

uint64_t HttpClient::exchangesEnded() const {
    return shared_->ended.load();
}

size_t HttpClient::inFlight() const {
    return exchanges_.size();
}

void HttpClient::finish(uint64_t id, Result<HttpResponse> result) {
    auto it = std::find_if(exchanges_.begin(), exchanges_.end(),
                           [id](const auto& e) { return e->id == id; });
    if (it == exchanges_.end()) return;  // already timed out or cancelled
    // Taken out of the list before the completion runs, because that may call send() or cancel()
    // and change exchanges_.
    std::unique_ptr<Exchange> exchange = std::move(*it);
    exchanges_.erase(it);
    exchange->timeout.cancel();
    if (exchange->completion) exchange->completion(std::move(result));
}

std::string HttpClient::formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    auto escape = [](const std::string& s) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        out.reserve(s.size() * 3);
        // Unsigned, so that bytes above 127 give indexes from 0 to 15: 0xC3 becomes "%C3". A space
        // becomes "%20", not "+".
        for (unsigned char c : s) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.' || c == '~') {
                out.push_back(char(c));
            } else {
                out.push_back('%');
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
            }
        }
        return out;
    };
    std::string out;
    for (const auto& [name, value] : fields) {
        // An empty first name and value still leave "=" in out, so the separator is not lost.
        if (!out.empty()) out.push_back('&');
        out += escape(name);
        out.push_back('=');
        out += escape(value);
    }
    return out;
}

}  // namespace platform
