// The failures the site client raises, each with its FailureKind.
#pragma once

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "site/FailureKind.h"

namespace quenlix {

// Base of every failure of the site client, and of the jobs built on it: each names its kind.
class SiteError : public std::runtime_error {
public:
    SiteError(FailureKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    FailureKind kind() const { return kind_; }

private:
    FailureKind kind_;
};

// Work abandoned on request (a newer job, Esc, the program ending); not a failure worth reporting.
class Cancelled : public SiteError {
public:
    explicit Cancelled(const std::string& message) : SiteError(FailureKind::Cancelled, message) {}
};

// A fetch that did not deliver a page. statusCode is 0 when no HTTP status was received.
class FetchError : public SiteError {
public:
    FetchError(FailureKind kind, const std::string& message, int statusCode = 0, std::string statusText = {})
        : SiteError(kind, message),
          statusCode_(statusCode),
          statusText_(std::move(statusText))
    {
    }
    int statusCode() const { return statusCode_; }
    const std::string& statusText() const { return statusText_; }  // already cleaned and cut to size

private:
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
    explicit DecompressionError(const std::string& message) : SiteError(FailureKind::Damaged, message) {}

protected:
    DecompressionError(FailureKind kind, const std::string& message) : SiteError(kind, message) {}
};

// A page whose patterns would take more matching work than any real page needs; the extraction stops rather
// than stall its job or give rows that are not the page's.
class ExtractionTooCostly : public SiteError {
public:
    explicit ExtractionTooCostly(const std::string& message) : SiteError(FailureKind::TooCostly, message) {}
};

// A gzip body that inflates past its size cap (a decompression bomb, or simply too big a page).
class InflatedTooLarge : public DecompressionError {
public:
    explicit InflatedTooLarge(const std::string& message) : DecompressionError(FailureKind::InflatedTooLarge, message)
    {
    }
};

// Digits read from a page that do not fit a 32-bit signed integer.
class ConversionError : public SiteError {
public:
    explicit ConversionError(const std::string& message) : SiteError(FailureKind::NotANumber, message) {}
};

// The kind of a failure of ours: a SiteError's own, OutOfMemory for a failed allocation. None for anything
// else, which is a fault in the program rather than something the site or the system did.
inline std::optional<FailureKind> FailureKindOf(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const SiteError*>(&error)) {
        return ours->kind();
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return FailureKind::OutOfMemory;
    }
    return std::nullopt;
}

}  // namespace quenlix
