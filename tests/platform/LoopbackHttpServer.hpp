#pragma once

// A cpp-httplib server on 127.0.0.1 for the tests of the libcurl service,
// plain or over TLS with a certificate made for it.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// A generous bound for an answer: past it, a test fails.
inline constexpr std::chrono::seconds loopbackBound{10};

inline const std::string loopbackPage = "<!DOCTYPE html><html><body>gone</body></html>";
inline const std::string loopbackBytes("\x89PNG\r\n\x1a\n\0\xff", 10);

// A self-signed certificate for 127.0.0.1 and its key, valid for a day. The
// certificate is its own authority: a client that trusts its PEM file
// accepts the server.
class LoopbackCertificate {
public:
    explicit LoopbackCertificate(const std::filesystem::path& pemFile) : pemFile_(pemFile) {
        key_ = EVP_EC_gen("P-256");
        certificate_ = X509_new();
        if (!key_ || !certificate_) return;
        X509_set_version(certificate_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate_), 24 * 3600);
        X509_set_pubkey(certificate_, key_);
        X509_NAME* name = X509_get_subject_name(certificate_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate_, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate_, certificate_, nullptr, nullptr, 0);
        for (const auto& [nid, value] :
             {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            if (!extension) return;
            X509_add_ext(certificate_, extension, -1);
            X509_EXTENSION_free(extension);
        }
        if (X509_sign(certificate_, key_, EVP_sha256()) == 0) return;
        FILE* out = std::fopen(pemFile_.c_str(), "w");
        if (!out) return;
        ready_ = PEM_write_X509(out, certificate_) == 1;
        ready_ = std::fclose(out) == 0 && ready_;
    }
    ~LoopbackCertificate() {
        X509_free(certificate_);
        EVP_PKEY_free(key_);
    }
    LoopbackCertificate(const LoopbackCertificate&) = delete;
    LoopbackCertificate& operator=(const LoopbackCertificate&) = delete;

    bool ready() const { return ready_; }
    const std::filesystem::path& pemFile() const { return pemFile_; }
    X509* certificate() const { return certificate_; }
    EVP_PKEY* key() const { return key_; }

private:
    std::filesystem::path pemFile_;
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
    bool ready_ = false;
};

// Paths served:
//  /bytes            10 bytes of binary, 200
//  /page.html        an HTML page, 200; /missing.html the same with 404
//  /slow             answers once the test releases it (or after the bound)
//  /chunked          1 MiB as a chunked body of unknown length
//  /redirect         a redirect to an ftp address
//  /hop              a redirect to /bytes
//  /redirect-to?url=U&status=S   a redirect to U (status S, default 302)
//  /echo             GET or POST: "<method> <X-Upload-Key or -> <body>"
//  /answer?status=S&date=D   POST: status S (default 200), a "Date" header D
//                    when given (the server sends none by itself), "X-Note"
//                    twice ("a", then "b"), and the body "answer <body>"
//                    (none with 204)
//  /dropped          GET or POST: 200 announcing 1000 bytes, then the
//                    connection closed after 10
//  /slow             also with POST
class LoopbackHttpServer {
public:
    // Plain http; over TLS with `certificate`.
    explicit LoopbackHttpServer(const LoopbackCertificate* certificate = nullptr)
        : tls_(certificate != nullptr),
          server_(certificate ? std::make_unique<httplib::SSLServer>(certificate->certificate(), certificate->key())
                              : std::make_unique<httplib::Server>()) {
        auto& server = *server_;
        server.set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests_; });
        server.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(loopbackBytes, "image/png");
        });
        server.Get("/missing.html", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(loopbackPage, "text/html");
        });
        server.Get("/page.html",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content(loopbackPage, "text/html"); });
        auto slow = [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++slowEntered_;
            released_.notify_all();
            released_.wait_for(lock, loopbackBound, [this] { return release_; });
            res.set_content("late", "text/plain");
        };
        server.Get("/slow", slow);
        server.Post("/slow", slow);
        server.Post("/answer", [](const httplib::Request& req, httplib::Response& res) {
            const std::string status = req.get_param_value("status");
            res.status = status.empty() ? 200 : std::stoi(status);
            const std::string date = req.get_param_value("date");
            if (!date.empty()) res.set_header("Date", date);
            res.set_header("X-Note", "a");
            res.set_header("X-Note", "b");
            // A 204 has no body: one sent anyway would be read as the next reply.
            if (res.status != 204) res.set_content("answer " + req.body, "text/plain");
        });
        auto dropped = [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/json",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false; // closes the connection
                                         return sink.write("{\"partial\"", 10);
                                     });
        };
        server.Get("/dropped", dropped);
        server.Post("/dropped", dropped);
        server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= (1u << 20)) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::string chunk(64 * 1024, 'x');
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
        });
        server.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1:" + std::to_string(port_) + "/bytes");
        });
        server.Get("/hop",
                   [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(url("/bytes")); });
        auto redirectTo = [](const httplib::Request& req, httplib::Response& res) {
            const std::string status = req.get_param_value("status");
            res.set_redirect(req.get_param_value("url"), status.empty() ? 302 : std::stoi(status));
        };
        server.Get("/redirect-to", redirectTo);
        server.Post("/redirect-to", redirectTo);
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            const std::string key = req.get_header_value("X-Upload-Key");
            res.set_content(req.method + " " + (key.empty() ? "-" : key) + " " + req.body, "text/plain");
        };
        server.Get("/echo", echo);
        server.Post("/echo", echo);
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] {
            server_->listen_after_bind();
            listening_.set_value();
        });
    }
    ~LoopbackHttpServer() {
        releaseSlow();
        // stop() does nothing until the server runs: ask until its loop ends.
        auto ended = listening_.get_future();
        do {
            server_->stop();
        } while (ended.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
        thread_.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string url(const std::string& path) const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }
    int requests() const { return requests_; }
    // Waits, bounded, until a request of /slow reached the handler.
    bool waitForSlow() {
        std::unique_lock lock(mutex_);
        return released_.wait_for(lock, loopbackBound, [this] { return slowEntered_ > 0; });
    }
    void releaseSlow() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

private:
    const bool tls_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = -1;
    std::thread thread_;
    std::promise<void> listening_; // set when the server's loop has ended
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    int slowEntered_ = 0;
};

} // namespace testsupport
