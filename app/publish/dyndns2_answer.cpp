#include "dyndns2_answer.h"

#include <array>
#include <utility>

namespace tarvo::dyndns2 {

namespace {

struct Word {
    std::string_view text;
    Code code;
    Verdict verdict;
};

constexpr std::array<Word, 12> kWords = {{
    {"good", Code::Good, Verdict::Done},
    {"nochg", Code::NoChange, Verdict::Done},
    {"badauth", Code::BadAuth, Verdict::Stop},
    {"!donator", Code::NotDonator, Verdict::Stop},
    {"notfqdn", Code::NotFqdn, Verdict::Stop},
    {"nohost", Code::NoHost, Verdict::Stop},
    {"!yours", Code::NotYours, Verdict::Stop},
    {"numhost", Code::NumHost, Verdict::Stop},
    {"abuse", Code::Abuse, Verdict::Stop},
    {"badagent", Code::BadAgent, Verdict::Stop},
    {"dnserr", Code::DnsError, Verdict::Wait},
    {"911", Code::Emergency, Verdict::Wait},
}};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first word of the first line that holds one.
std::string_view firstWord(std::string_view body) {
    std::size_t i = 0;
    while (i < body.size() && isSpace(body[i]))
        ++i;
    std::size_t end = i;
    while (end < body.size() && !isSpace(body[end]))
        ++end;
    return body.substr(i, end - i);
}

std::string printable(std::string_view word) {
    std::string out;
    for (char c : word) {
        if (out.size() >= Answer::kMaxWord) break;
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u > 0x20 && u < 0x7F ? c : '?');
    }
    return out;
}

} // namespace

Answer ReadAnswer(int httpStatus, std::string_view body) {
    Answer answer;
    const std::string_view word = firstWord(body);
    for (const Word &w : kWords) {
        if (word == w.text) {
            answer.code = w.code;
            answer.verdict = w.verdict;
            answer.word = std::string(w.text);
            return answer;
        }
    }
    // No word the protocol knows: the HTTP status is all there is to go by. A wrong URL answers
    // with a page of its own, which is worth another try later, not a stop.
    if (httpStatus == 401 || httpStatus == 403) {
        answer.code = Code::BadAuth;
        answer.verdict = Verdict::Stop;
    } else if (httpStatus >= 500 && httpStatus <= 599) {
        answer.code = Code::Emergency;
        answer.verdict = Verdict::Wait;
    }
    answer.word = word.empty() ? "HTTP " + std::to_string(httpStatus) : printable(word);
    return answer;
}

} // namespace tarvo::dyndns2
