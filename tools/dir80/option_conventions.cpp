// SPDX-License-Identifier: MIT
#include "option_conventions.h"

#include <memory>
#include <string>

namespace dir80_host {

namespace {

bool collects_a_list(const CLI::Option* option) {
    return option->get_type_size() != 0 &&
           option->get_expected_max() == CLI::detail::expected_max_vector_size;
}

class help_formatter : public CLI::Formatter {
public:
    // The value's name only: options that exclude each other say so in their
    // descriptions or in the message when both are given.
    std::string make_option_opts(const CLI::Option* option) const override {
        if (option->get_type_size() == 0 || option->get_type_name().empty()) return {};
        const bool many_inputs = option->get_positional() && collects_a_list(option);
        return " " + option->get_type_name() + (many_inputs ? " ..." : "");
    }
    std::string make_option_desc(const CLI::Option* option) const override {
        std::string description = option->get_description();
        if (collects_a_list(option) && !option->get_positional()) description += " (repeatable)";
        return description;
    }
};

}  // namespace

void apply_option_conventions(CLI::App& app, std::size_t column_width) {
    auto formatter = std::make_shared<help_formatter>();
    formatter->column_width(column_width);
    app.formatter(formatter);
    for (CLI::Option* option : app.get_options()) {
        if (!option->get_positional()) option->allow_extra_args(false);
    }
}

}  // namespace dir80_host
