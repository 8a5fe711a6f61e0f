// The failures the site client raises. Jobs catch them by these types to tell the user what went wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace quenlix {

// Base of every failure of the site client.
class SiteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Work abandoned on request (a newer job, Esc, the program ending); not a failure worth reporting.
class Cancelled : public SiteError {
public:
    using SiteError::SiteError;
};

// Why a fetch did not deliver a page; each has a message of its own for the user.
enum class FetchFailure {
    BadAddress,         // not an http or https address
    Resolve,            // the host name is unknown
    Connect,            // the connection was refused or failed
    ConnectTimeout,     // no connection within the connect limit
    Idle,               // connected, but nothing arrived within the idle limit
    Deadline,           // the whole fetch took longer than the overall limit
    Status,             // a final status outside 2xx
    BodyTooLarge,       // the body passed its size cap
    HeaderTooLarge,     // the response header passed curl's size cap
    ConnectionLost,     // the connection ended before the response was complete
    BadResponse,        // what came back was not an HTTP response
    Client,             // the HTTP client itself failed
};

// A fetch that did not deliver a page. statusCode is 0 when no HTTP status was received.
class FetchError : public SiteError {
public:
    FetchError(FetchFailure kind, const std::string& message, int statusCode = 0, std::string statusText = {})
        : SiteError(message), kind_(kind), statusCode_(statusCode), statusText_(std::move(statusText)) {}
    FetchFailure kind() const { return kind_; }
    int statusCode() const { return statusCode_; }
    const std::string& statusText() const { return statusText_; }  // already cleaned and cut to size

private:
    FetchFailure kind_;
    int statusCode_;
    std::string statusText_;
};

// The fetch was abandoned on request.
class FetchCancelled : public Cancelled {
public:
    FetchCancelled() : Cancelled("fetch cancelled") {}
};

// A body that looked gzip-compressed but could not be inflated.
class DecompressionError : public SiteError {
public:
    using SiteError::SiteError;
};

// A page whose patterns would take more matching work than any real page needs; the extraction stops rather
// than stall its job or give rows that are not the page's.
class ExtractionTooCostly : public SiteError {
public:
    using SiteError::SiteError;
};

// A gzip body that inflates past its size cap (a decompression bomb, or simply too big a page).
class InflatedTooLarge : public DecompressionError {
public:
    using DecompressionError::DecompressionError;
};

// Digits read from a page that do not fit a 32-bit signed integer.
class ConversionError : public SiteError {
public:
    using SiteError::SiteError;
};

}  // namespace quenlix
