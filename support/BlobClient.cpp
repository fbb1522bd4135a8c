#include "BlobClient.h"

#include <curl/curl.h>

#include <strings.h>

#include <ctime>
#include <thread>

struct BlobClient::Core {
  BlobAccount account;
  BlobClientOptions options;
  mutable std::mutex mutex;
  mutable std::condition_variable idle;
  int inFlight = 0;
};

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collectBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* user) {
  std::string line(data, size * count);
  static const std::string key = "x-ms-error-code:";
  if (line.size() > key.size() && strncasecmp(line.c_str(), key.c_str(), key.size()) == 0) {
    std::string value = line.substr(key.size());
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
    *static_cast<std::string*>(user) = value;
  }
  return size * count;
}

std::string queryString(const std::vector<std::pair<std::string, std::string>>& query) {
  std::string out;
  for (const auto& [k, v] : query) {
    out += out.empty() ? "?" : "&";
    out += blobPercentEncode(k) + "=" + blobPercentEncode(v);
  }
  return out;
}

BlobCompletion acceptingConflict(BlobCompletion completion, const char* acceptedCode) {
  return [completion = std::move(completion), acceptedCode](const std::optional<BlobError>& error) {
    if (error && error->httpStatus == 409 && error->message.find(acceptedCode) != std::string::npos) {
      completion(std::nullopt);
    } else {
      completion(error);
    }
  };
}

}  // namespace

std::optional<BlobError> BlobResponse::error() const {
  if (ok()) return std::nullopt;
  if (!transferError.empty()) return BlobError{0, transferError};
  std::string message = "HTTP " + std::to_string(status);
  if (!errorCode.empty()) message += " " + errorCode;
  return BlobError{status, message};
}

BlobClient::BlobClient(BlobAccount account, BlobClientOptions options) : core_(std::make_shared<Core>()) {
  initCurlOnce();
  core_->account = std::move(account);
  core_->options = options;
}

const BlobAccount& BlobClient::account() const { return core_->account; }

BlobContainer BlobClient::containerReference(const std::string& name) const { return BlobContainer(*this, name); }

std::string BlobClient::pathFor(const std::string& container, const std::string& blob) const {
  std::string path = core_->account.endpointPath() + "/" + blobPercentEncode(container);
  if (!blob.empty()) path += "/" + blobPercentEncode(blob);
  return path;
}

BlobResponse BlobClient::perform(BlobRequest request) const {
  const bool hasBody = request.method == "PUT" || request.method == "POST";
  request.headers.emplace_back("x-ms-date", blobHttpDate(static_cast<long long>(std::time(nullptr))));
  request.headers.emplace_back("x-ms-version", kBlobServiceVersion);
  if (hasBody) request.headers.emplace_back("Content-Length", std::to_string(request.body.size()));
  request.headers.emplace_back("Authorization", core_->account.authorization(request));

  BlobResponse response;
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.transferError = "cannot start a transfer";
    return response;
  }
  const std::string url = core_->account.blobEndpoint().substr(
                              0, core_->account.blobEndpoint().size() - core_->account.endpointPath().size()) +
                          request.path + queryString(request.query);
  curl_slist* headers = nullptr;
  bool hasContentType = false;
  for (const auto& [k, v] : request.headers) {
    if (strcasecmp(k.c_str(), "Content-Type") == 0) hasContentType = true;
    headers = curl_slist_append(headers, (k + ": " + v).c_str());
  }
  // Nothing may go out that the signature does not cover.
  if (!hasContentType) headers = curl_slist_append(headers, "Content-Type:");
  headers = curl_slist_append(headers, "Expect:");
  headers = curl_slist_append(headers, "Accept:");

  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, core_->options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, core_->options.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (hasBody) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.errorCode);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

  CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) {
    response.transferError = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
  } else {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}

void BlobClient::performAsync(BlobRequest request, std::function<void(BlobResponse)> completion) const {
  {
    std::lock_guard lock(core_->mutex);
    ++core_->inFlight;
  }
  std::thread([client = *this, request = std::move(request), completion = std::move(completion)]() mutable {
    BlobResponse response = client.perform(std::move(request));
    if (completion) completion(std::move(response));
    completion = nullptr;
    std::shared_ptr<Core> core = client.core_;
    std::lock_guard lock(core->mutex);
    if (--core->inFlight == 0) core->idle.notify_all();
  }).detach();
}

void BlobClient::waitIdle() const {
  std::unique_lock lock(core_->mutex);
  core_->idle.wait(lock, [&] { return core_->inFlight == 0; });
}

int BlobClient::requestsInFlight() const {
  std::lock_guard lock(core_->mutex);
  return core_->inFlight;
}

void BlobContainer::createIfNotExists(BlobCompletion completion) const {
  BlobRequest request{"PUT", client_.pathFor(name_), {{"restype", "container"}}, {}, {}};
  BlobCompletion done = acceptingConflict(std::move(completion), "ContainerAlreadyExists");
  client_.performAsync(std::move(request), [done = std::move(done)](BlobResponse r) { done(r.error()); });
}

void BlobContainer::deleteContainer(BlobCompletion completion) const {
  BlobRequest request{"DELETE", client_.pathFor(name_), {{"restype", "container"}}, {}, {}};
  client_.performAsync(std::move(request), [completion = std::move(completion)](BlobResponse r) {
    if (completion) completion(r.error());
  });
}

BlockBlob BlobContainer::blockBlobReference(const std::string& blobName) const {
  return BlockBlob(client_, name_, blobName);
}

void BlockBlob::send(BlobRequest request, BlobCompletion completion) const {
  client_.performAsync(std::move(request), [completion = std::move(completion)](BlobResponse r) {
    if (completion) completion(r.error());
  });
}

void BlockBlob::uploadText(const std::string& text, BlobCompletion completion) const {
  uploadData(text, "text/plain; charset=UTF-8", std::move(completion));
}

void BlockBlob::uploadData(const std::string& bytes, const std::string& contentType,
                           BlobCompletion completion) const {
  BlobRequest request{"PUT", client_.pathFor(container_, name_), {},
                      {{"x-ms-blob-type", "BlockBlob"}, {"Content-Type", contentType}}, bytes};
  send(std::move(request), std::move(completion));
}

void BlockBlob::uploadBlock(std::string bytes, const std::string& blockId, BlobCompletion completion) const {
  BlobRequest request{"PUT", client_.pathFor(container_, name_), {{"comp", "block"}, {"blockid", blockId}},
                      {{"Content-Type", "application/octet-stream"}}, std::move(bytes)};
  send(std::move(request), std::move(completion));
}

void BlockBlob::commitBlockList(const std::vector<BlockListEntry>& entries, BlobCompletion completion) const {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><BlockList>";
  for (const auto& e : entries) xml += "<" + e.mode + ">" + e.blockId + "</" + e.mode + ">";
  xml += "</BlockList>";
  BlobRequest request{"PUT", client_.pathFor(container_, name_), {{"comp", "blocklist"}},
                      {{"Content-Type", "application/xml"}}, std::move(xml)};
  send(std::move(request), std::move(completion));
}

std::string BlockBlob::primaryUri() const {
  const std::string& endpoint = client_.account().blobEndpoint();
  return endpoint.substr(0, endpoint.size() - client_.account().endpointPath().size()) +
         client_.pathFor(container_, name_);
}
