// Certificates through CryptoAPI. It decodes one base64 body and one DER certificate at a
// time, so the block framing is ours and follows OpenSSL's reader: text outside blocks is
// skipped, blocks of other kinds are decoded and passed over, and the first block that does
// not read ends the bundle as unreadable.
#include "crypto/backend/primitives.h"

#include <windows.h>
#include <wincrypt.h>

#include <optional>
#include <string>
#include <vector>

namespace qlm::crypto::backend {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}

    // The next line without its line break and trailing blanks; none at the end of the text.
    std::optional<std::string_view> next() {
        if (done_) return std::nullopt;
        std::size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        if (end == std::string_view::npos) {
            done_ = true;
            if (line.empty()) return std::nullopt;
        } else {
            rest_.remove_prefix(end + 1);
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        return line;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

// Skips to the next begin line and takes the name it gives.
bool find_block(Lines& lines, std::string& name) {
    while (auto line = lines.next()) {
        if (!line->starts_with(kBegin) || line->size() < kBegin.size() + kDashes.size() || !line->ends_with(kDashes))
            continue;
        name = line->substr(kBegin.size(), line->size() - kBegin.size() - kDashes.size());
        return true;
    }
    return false;
}

struct Body {
    std::string base64;
    bool has_headers = false;
};

// The base64 text of the block named `name`, up to and including its end line. Header lines
// ("Name: value") may open a block and end at a blank line.
std::optional<Body> read_body(Lines& lines, std::string_view name) {
    Body body;
    bool first = true;
    bool in_headers = false;
    while (auto line = lines.next()) {
        if (line->starts_with(kDashes)) {
            bool matches = line->starts_with(kEnd) && line->ends_with(kDashes) &&
                           line->size() == kEnd.size() + name.size() + kDashes.size() &&
                           line->substr(kEnd.size(), name.size()) == name;
            if (!matches || in_headers || body.base64.empty()) return std::nullopt;
            return body;
        }
        if (first && line->find(':') != std::string_view::npos) in_headers = body.has_headers = true;
        first = false;
        if (in_headers) {
            if (line->empty()) in_headers = false;
            continue;
        }
        if (line->empty()) return std::nullopt;
        for (char c : *line)
            if (c != ' ' && c != '\t') body.base64.push_back(c);
    }
    return std::nullopt;
}

// CryptoAPI takes a missing or surplus "=" at the end; OpenSSL's reader does not.
bool is_padded_base64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    for (char c : text.substr(0, text.size() - padding)) {
        bool digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!digit) return false;
    }
    return true;
}

std::optional<std::vector<BYTE>> decode_base64(const std::string& text) {
    if (!is_padded_base64(text)) return std::nullopt;
    DWORD size = 0;
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size,
                              nullptr, nullptr))
        return std::nullopt;
    std::vector<BYTE> bytes(size);
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, bytes.data(), &size,
                              nullptr, nullptr))
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

bool is_certificate(const std::vector<BYTE>& der) {
    PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(),
                                                       static_cast<DWORD>(der.size()));
    if (!cert) return false;
    CertFreeCertificateContext(cert);
    return true;
}

}  // namespace

PemCertificates read_pem_certificates(std::string_view pem) {
    PemCertificates result;
    if (pem.size() > MAXDWORD) return result;
    Lines lines(pem);
    std::string name;
    while (find_block(lines, name)) {
        bool certificate_name = name == "CERTIFICATE" || name == "X509 CERTIFICATE";
        std::optional<Body> body = read_body(lines, name);
        std::optional<std::vector<BYTE>> der;
        // Headers on a certificate announce encryption, which a trust anchor never has.
        if (body && !(certificate_name && body->has_headers)) der = decode_base64(body->base64);
        if (!der || (certificate_name && !is_certificate(*der))) {
            result.unreadable_block = true;
            break;
        }
        if (certificate_name) {
            auto* first = reinterpret_cast<const std::byte*>(der->data());
            result.certificates.emplace_back(first, first + der->size());
        }
    }
    return result;
}

}  // namespace qlm::crypto::backend
