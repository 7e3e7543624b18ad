// SPDX-License-Identifier: MIT
// Analysing a banked project: each view traced from its roots, handing the
// paths that go on elsewhere to the views they reach and the routines that
// switch banks to every view that calls them, until nothing changes; then
// the platform's names and each view's labels.
#include <algorithm>
#include <array>

#include "analysis/bank_helpers.h"
#include "analysis/code_labels.h"
#include "control/control_writer.h"
#include "emulation/dead_halts.h"
#include "emulation/run_time_notes.h"
#include "image/bank_address.h"
#include "image/numbers.h"
#include "module/module_callbacks.h"
#include "project/banked_project.h"
#include "project/project_parts.h"
#include "symbols/program_labels.h"
#include "warnings.h"

namespace dir80_host {

void banked_project::analyse(const module_api& module, const emulation_findings* emulated) {
    emulated_ = emulated;
    if (relist_from_runs()) {
        set_up();
    } else {
        add_emulated();
    }
    bool roots = have_decisions_;
    for (const view& v : views_) roots = roots || has_roots(v.request);
    if (!roots) {
        // No root anywhere: every view is decoded in turn, as a linear listing is.
        for (view& v : views_) {
            const memory_image image = image_of(v);
            serve_callbacks(image, v.symbols, settings_.symbol_reach);
            const std::optional<address_range> range = range_in(v, image);
            code_map map = range ? sweep_code(module, image, *range, v.request.data_labels) : code_map{};
            v.map = cut_map(std::move(map), v.first, v.size);
            v.traced = true;
        }
        adopt_platform_names();
        return;
    }
    // Banks that paths map elsewhere than where they are listed move, and
    // the views are traced again; a few rounds settle any real program.
    constexpr int MOST_ROUNDS = 4;
    for (int round = 0;; ++round) {
        // In sweeps over every view that gained something: a view many
        // banks hand roots to (the fixed part) is traced once a sweep.
        std::vector<bool> pending(views_.size(), true);
        for (;;) {
            std::vector<size_t> sweep;
            for (size_t i = 0; i < pending.size(); ++i) {
                if (pending[i]) sweep.push_back(i);
                pending[i] = false;
            }
            if (sweep.empty()) break;
            for (const size_t index : sweep) trace_view(module, index, pending);
        }
        if (round + 1 == MOST_ROUNDS || !relist_from_paths()) break;
        set_up();
    }
    adopt_platform_names();
    label_views();
    if (emulated_elsewhere_ > 0) {
        messages_ << "dir80: note: " << emulated_elsewhere_
                  << (emulated_elsewhere_ == 1 ? " instruction" : " instructions")
                  << " ran in a bank switched into another slot than the one it is listed in, the "
                     "first in "
                  << first_elsewhere_ << ", and no view shows "
                  << (emulated_elsewhere_ == 1 ? "it" : "them") << '\n';
    }
    if (settings_.output.listing.origin_column || emulated_) {
        std::array<size_t, 4> counts{};
        for (const view& v : views_) {
            for (uint32_t i = 0; i < v.map.size; ++i) {
                if (v.map.roles[i] == byte_role::instruction_start) ++counts[static_cast<size_t>(v.map.origins[i])];
            }
        }
        messages_ << "dir80: instructions found:";
        for (size_t i = 0; i < counts.size(); ++i) {
            messages_ << (i == 0 ? " " : ", ") << counts[i] << ' ' << name_of(static_cast<code_origin>(i));
        }
        messages_ << '\n';
    }
    size_t clashes = 0;
    std::string first;
    for (const view& v : views_) {
        for (const address_note& conflict : v.map.lists.conflicts) {
            if (clashes++ == 0) first = bank_address_text(v.bank, conflict.address);
        }
    }
    if (clashes > 0) {
        warn(settings_.control_file + ": " + std::to_string(clashes) +
             (clashes == 1 ? " declaration clashes" : " declarations clash") +
             " with another (the listing says how), the first at " + first);
    }
}

void banked_project::trace_view(const module_api& module, size_t index, std::vector<bool>& pending) {
    view& v = views_[index];
    // What this view's code referred to before is found again.
    for (view& other : views_) {
        auto& list = other.from_elsewhere;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const cross_reference& r) { return r.from_bank == v.bank; }),
                   list.end());
    }
    const memory_image image = image_of(v);
    serve_callbacks(image, v.symbols, settings_.symbol_reach);
    v.banks.helpers = helpers_;
    analysis_request request = v.request;
    request.banks = &v.banks;
    // The halts the emulated runs stopped at end paths in the fixed part.
    const auto trace = [&](const analysis_request& asked) {
        code_map map = trace_code(module, image, asked);
        if (emulated_ && v.bank == NO_BANK && !asked.emulated.empty()) {
            std::vector<uint16_t> halts;
            for (const uint16_t halt : emulated_->final_halts) {
                if (!banked_.switching.switched_at(halt)) halts.push_back(halt);
            }
            end_paths_at_final_halts(map, image, halts, asked.emulated);
        }
        return map;
    };
    code_map map = trace_with_plan(trace, std::move(request), v.plan ? &*v.plan : nullptr,
                                   written_from_analysis(v.part), &v.declared);
    if (v.bank != NO_BANK) {
        for (cross_reference& reference : map.cross_references) reference.from_bank = v.bank;
    }
    if (emulated_) note_run_time_changes(map, v.modified);
    hand_over(v, map, pending);
    learn_helpers(map, pending);
    // A view that calls a routine found switching banks while it was traced
    // is traced again, to follow those calls.
    std::vector<uint16_t> new_helpers;
    for (const bank_helper& helper : helpers_) {
        const bool known = std::any_of(v.banks.helpers.begin(), v.banks.helpers.end(),
                                       [&](const bank_helper& h) { return same_helper(h, helper); });
        if (!known) new_helpers.push_back(helper.routine);
    }
    for (const code_reference& reference : map.code_references) {
        if (reference.call && std::find(new_helpers.begin(), new_helpers.end(), reference.target) != new_helpers.end()) {
            pending[index] = true;
        }
    }
    v.map = cut_map(std::move(map), v.first, v.size);
    v.traced = true;
    ++v.traces;
}

// Each path that goes on in another view is a root there, once, with what
// the slots held; and a reference, for the label lines there.
void banked_project::hand_over(const view& from, const code_map& map, std::vector<bool>& pending) {
    for (const bank_exit& exit : map.exits) {
        const bank_id bank = has_view(exit.bank) ? exit.bank : NO_BANK;
        view& to = view_of(bank);
        to.from_elsewhere.push_back({exit.from, exit.target, exit.call ? reference_kind::call : reference_kind::jump,
                                     from.bank});
        const uint32_t offset = exit.target - to.first;
        if (exit.target < to.first || offset >= to.size || to.handed[offset]) continue;
        to.handed[offset] = true;
        to.banks.handed.push_back({exit.target, exit.state, exit.from, from.bank, exit.call});
        pending[static_cast<size_t>(&to - views_.data())] = true;
    }
}

// A routine found switching banks is applied at every call to it: the
// views that call it are traced again.
void banked_project::learn_helpers(const code_map& map, std::vector<bool>& pending) {
    for (const bank_helper& found : map.helpers_found) {
        const bool known = std::any_of(helpers_.begin(), helpers_.end(),
                                       [&](const bank_helper& h) { return same_helper(h, found); });
        if (known) continue;
        helpers_.push_back(found);
        messages_ << "dir80: note: " << bank_address_text(found.bank, found.routine) << " switches banks for its callers ("
                  << bank_call_form_text(found) << "); --bank-call says so where this finds none\n";
        for (size_t i = 0; i < views_.size(); ++i) {
            const view& v = views_[i];
            if (!v.traced) continue;
            const auto& calls = v.map.lists.code_references;
            if (std::any_of(calls.begin(), calls.end(),
                            [&](const code_reference& r) { return r.call && r.target == found.routine; })) {
                pending[i] = true;
            }
        }
    }
}

// The platform's names for the fixed part and for what any view's code
// refers to outside the switched slots.
void banked_project::adopt_platform_names() {
    if (platform_names_.empty()) return;
    std::vector<bool> wanted(memory_image::SIZE, false);
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        wanted[address] = fixed_.loaded(address);
    }
    for (const view& v : views_) {
        for (const code_reference& r : v.map.lists.code_references) wanted[r.target] = true;
        for (const uint16_t address : v.map.lists.data_references) wanted[address] = true;
        for (const cross_reference& r : v.map.lists.cross_references) wanted[r.target] = true;
        for (const cross_reference& r : v.from_elsewhere) wanted[r.target] = true;
    }
    std::vector<named_address> used;
    for (const named_address& name : platform_names_) {
        if (wanted[name.address] && !banked_.switching.switched_at(name.address)) used.push_back(name);
    }
    add_named_addresses(used, views_.front().symbols);
}

// Code references that leave every view, and that no name covers.
void banked_project::note_outside(view& v, code_map& map) const {
    const memory_image& fixed = fixed_;
    const symbol_table& named = views_.front().symbols;
    bool added = false;
    for (const code_reference& reference : map.code_references) {
        const uint16_t target = reference.target;
        const bool own = target >= v.first && target < v.first + v.size &&
                         (v.bank != NO_BANK || fixed.loaded(target));
        if (own || fixed.loaded(target) || banked_.switching.switched_at(target)) continue;
        if (named.lookup(target, 0) || v.symbols.lookup(target, 0)) continue;
        v.map.lists.notes.push_back({reference.from, "not followed: " + bank_address_text(NO_BANK, target) +
                                                         " lies outside the image"});
        added = true;
    }
    if (added) {
        std::stable_sort(v.map.lists.notes.begin(), v.map.lists.notes.end(),
                         [](const address_note& a, const address_note& b) { return a.address < b.address; });
    }
}

code_map banked_project::layout_map(const view& v) const {
    code_map map = whole_map(v.map);
    for (const cross_reference& reference : v.from_elsewhere) {
        map.cross_references.push_back(reference);
        map.code_references.push_back({reference.from, reference.target, reference.kind == reference_kind::call});
    }
    return map;
}

void banked_project::label_views() {
    for (view& v : views_) {
        code_map map = layout_map(v);
        note_outside(v, map);
        const memory_image image = image_of(v);
        v.labels = without_unnamed(make_labels(map, image, v.symbols, v.request.data_labels, v.bank),
                                   v.plan ? &*v.plan : nullptr);
    }
}

}  // namespace dir80_host
