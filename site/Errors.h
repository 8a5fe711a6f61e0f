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

// A fetch that did not deliver a page: no connection, a time-out, a size cap, or a status outside 2xx.
// statusCode is 0 when no HTTP status was received.
class FetchError : public SiteError {
public:
    FetchError(const std::string& message, int statusCode = 0, std::string statusText = {})
        : SiteError(message), statusCode_(statusCode), statusText_(std::move(statusText)) {}
    int statusCode() const { return statusCode_; }
    const std::string& statusText() const { return statusText_; }

private:
    int statusCode_;
    std::string statusText_;
};

// Work abandoned on request (the job was superseded or the program is ending); not a failure worth reporting.
class Cancelled : public SiteError {
public:
    explicit Cancelled(const std::string& message = "cancelled") : SiteError(message) {}
};

// A fetch abandoned on request.
class FetchCancelled : public Cancelled {
public:
    FetchCancelled() : Cancelled("fetch cancelled") {}
};

// A body that looked gzip-compressed but could not be inflated, or inflated past the size cap.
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

// Digits read from a page that do not fit a 32-bit signed integer.
class ConversionError : public SiteError {
public:
    using SiteError::SiteError;
};

}  // namespace quenlix
