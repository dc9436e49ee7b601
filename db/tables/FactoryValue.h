// A factory value that new rows start with and that the program's settings may replace: a default PIN, login
// or password of a terminal. The application installs where the value comes from (the settings record); until
// then the delivered value holds. Such values are secrets: nothing here logs them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

class FactoryValue {
  public:
    explicit FactoryValue(std::string_view delivered) : delivered_(delivered) {}

    // nullptr returns to the delivered value.
    void SetSource(std::function<std::string()> source) { source_ = std::move(source); }
    std::string Get() const { return source_ ? source_() : std::string(delivered_); }

  private:
    std::string_view delivered_;
    std::function<std::string()> source_;
};
