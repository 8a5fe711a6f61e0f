// Every way the site client and the jobs can fail, in one list. The window's Chinese reasons and the CLI's
// texts are switches over it, built so that a kind without a text does not compile.
#pragma once

namespace quenlix {

enum class FailureKind {
    // A fetch that did not deliver a page.
    BadAddress,      // not an http or https address
    Resolve,         // the host name is unknown
    Connect,         // the connection was refused or failed
    ConnectTimeout,  // no connection within the connect limit
    Idle,            // connected, but nothing arrived within the idle limit
    Deadline,        // the whole fetch took longer than the overall limit
    Status,          // a final status outside 2xx
    BodyTooLarge,    // the body passed its size cap
    HeaderTooLarge,  // the response header passed curl's size cap
    ConnectionLost,  // the connection ended before the response was complete
    BadResponse,     // what came back was not an HTTP response
    HttpClient,      // the HTTP client itself failed
    // A page that came but cannot be read.
    Damaged,           // a body that looked gzip-compressed but could not be inflated
    InflatedTooLarge,  // a gzip body that inflates past its size cap
    TooCostly,         // a page whose patterns would take more matching work than any real page needs
    NotANumber,        // digits that are no number or do not fit a 32-bit signed integer
    PatternFailed,     // the pattern library failed on the page in another way
    // The version check.
    NoAnnouncement,  // the maker's page announces no version
    // Handing addresses to the aria2 download manager.
    Aria2BadAddress,    // the RPC address is not an http(s) address
    Aria2Connect,       // nothing listens there, or the connection failed
    Aria2Timeout,       // no connection or no answer within the limits
    Aria2NoAnswer,      // connected, but the connection ended without a whole answer
    Aria2HttpStatus,    // an HTTP status without a JSON-RPC answer
    Aria2TooLarge,      // an answer over its size cap
    Aria2NotJsonRpc,    // an answer that is not a JSON-RPC result
    Aria2Unauthorized,  // aria2 refused the token
    Aria2Refused,       // any other error object of aria2
    Aria2NotInstalled,  // Quenlix is to run its own aria2c, and there is none on PATH
    Aria2GaveUp,        // Quenlix's own aria2c ended again and again, and is not started any more
    // Not failures of the page.
    OutOfMemory,  // an allocation failed
    // Stays last: the failure table test takes the kinds up to it as all of them.
    Cancelled,  // work abandoned on request (a newer job, Esc, the program ending)
};

}  // namespace quenlix
