// The column names of a query's rows and the lookup of a field by name, which a recordset and a cursor share.
// Internal to platform/sql.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sql {

class FieldNames {
  public:
    void Add(std::string_view name) { names_.emplace_back(name); }
    std::size_t Count() const { return names_.size(); }
    const std::string& operator[](std::size_t index) const { return names_[index]; }

    // The index of the field, or -1 when no column has that name. Names compare without case, as ADO's
    // field lookup does.
    int Find(std::string_view name) const;

  private:
    std::vector<std::string> names_;
    // Where Find starts looking: the column after the one it found last, when no two columns share a name
    // (found out at the first lookup).
    mutable std::size_t next_ = 0;
    mutable std::optional<bool> unique_;
};

}  // namespace sql
