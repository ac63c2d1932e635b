#pragma once
// Starts proxy_server.py on loopback (HTTP, and HTTPS under a test CA made
// for the run) and stops it when it goes: the server ends when its standard
// input closes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace proxy_test {

class ProxyServer {
 public:
  explicit ProxyServer(bool tls = true, const std::string& pages = "") {
    if (tls) makeCertificate();
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::string script = PROXY_SERVER_SCRIPT;
      if (tls && !pages.empty())
        execlp("python3", "python3", script.c_str(), "--cert", cert_.c_str(), "--key", key_.c_str(), "--pages", pages.c_str(), nullptr);
      else if (tls)
        execlp("python3", "python3", script.c_str(), "--cert", cert_.c_str(), "--key", key_.c_str(), nullptr);
      else if (!pages.empty())
        execlp("python3", "python3", script.c_str(), "--pages", pages.c_str(), nullptr);
      else
        execlp("python3", "python3", script.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    reader_ = fdopen(out[0], "r");
    char line[64] = {0};
    if (!reader_ || !fgets(line, sizeof line, reader_) || sscanf(line, "PORT %d %d", &port_, &tlsPort_) != 2)
      throw std::runtime_error("proxy test server did not start");
  }

  ~ProxyServer() {
    close(stdin_);
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    if (reader_) fclose(reader_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  int port() const { return port_; }
  int tlsPort() const { return tlsPort_; }
  std::string http(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }
  std::string https(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(tlsPort_) + path;
  }
  const std::string& caFile() const { return cert_; }

 private:
  void makeCertificate() {
    char pattern[] = "/tmp/proxy-test-XXXXXX";
    char* dir = mkdtemp(pattern);
    if (!dir) throw std::runtime_error("mkdtemp failed");
    dir_ = dir;
    cert_ = dir_ + "/cert.pem";
    key_ = dir_ + "/key.pem";
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                          "-addext subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:sub.localhost -keyout " + key_ + " -out " + cert_ +
                          " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE* reader_ = nullptr;
  int port_ = 0, tlsPort_ = 0;
  std::string dir_, cert_, key_;
};

}  // namespace proxy_test
