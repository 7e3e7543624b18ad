// SPDX-License-Identifier: MIT
#include "project/project_parts.h"

#include <algorithm>

#include "analysis/cross_references.h"
#include "analysis/execution_map.h"
#include "control/control_writer.h"
#include "inputs/file_reading.h"

namespace dir80_host {

std::vector<declared_block> known_blocks(const loaded_program& program, bank_id bank) {
    std::vector<declared_block> blocks;
    for (const known_block& known : program.blocks) {
        if (known.bank != bank) continue;
        const block_kind kind = known.kind == known_data::words  ? block_kind::words
                                : known.kind == known_data::text ? block_kind::text
                                                                 : block_kind::bytes;
        // A format's words are the routines it names (a cartridge's INIT).
        blocks.push_back({known.first, known.length, kind, kind == block_kind::words});
    }
    return blocks;
}

// SYNCHR takes the character to check, CALLF a slot and an address. A
// user's rule for the same routine comes later and wins.
std::vector<inline_rule> platform_inline_rules(program_system system) {
    if (system != program_system::msx) return {};
    inline_rule synchr{0x0008, inline_kind::count};
    synchr.count = 1;
    inline_rule callf{0x0030, inline_kind::count};
    callf.count = 3;
    return {synchr, callf};
}

std::vector<uint16_t> executed_addresses(const std::vector<std::string>& maps,
                                         const memory_image& image, std::ostream& messages) {
    std::vector<uint16_t> executed;
    for (const std::string& file : maps) {
        size_t skipped = 0;
        for (const uint16_t address : parse_execution_map(read_file(file), file)) {
            if (image.loaded(address)) {
                executed.push_back(address);
            } else {
                ++skipped;
            }
        }
        if (skipped > 0) {
            messages << "dir80: note: " << file << ": skipped " << skipped
                     << (skipped == 1 ? " address that is" : " addresses that are")
                     << " not loaded\n";
        }
    }
    return executed;
}

code_map trace_with_plan(const std::function<code_map(const analysis_request&)>& trace,
                         analysis_request request, const control_plan* plan, bool from_analysis,
                         std::vector<declared_block>* used) {
    if (!plan || (plan->blocks.empty() && plan->recorded_blocks.empty())) return trace(request);
    // A file written from an analysis alone gives it back when that
    // analysis is redone without the file's blocks; for any other file that
    // is a second trace for nothing.
    analysis_request recorded = request;
    recorded.blocks = with_declared_blocks(request.blocks, plan->recorded_blocks);
    if ((from_analysis || !plan->recorded_blocks.empty()) && has_roots(recorded)) {
        code_map map = trace(recorded);
        if (agrees_with(plan->blocks, map)) {
            if (used) *used = plan->recorded_blocks;
            return map;
        }
    }
    request.blocks = with_declared_blocks(request.blocks, plan->blocks);
    if (used) *used = plan->blocks;
    return trace(request);
}

symbol_table without_unnamed(symbol_table labels, const control_plan* plan) {
    if (!plan || plan->unnamed.empty()) return labels;
    symbol_table kept;
    for (const symbol_ref& label : labels.symbols()) {
        if (!std::binary_search(plan->unnamed.begin(), plan->unnamed.end(), label.address)) {
            kept.add(label.name, label.address);
        }
    }
    return kept;
}

// The page links its references itself; its label lines say the rest.
code_layout layout_of(const code_map& map, const std::vector<symbol>& labels,
                      const control_plan* plan, bool label_references) {
    code_layout layout{&map, labels, {}};
    layout.label_comments = label_comments(map, label_references, layout.labels);
    if (plan) {
        layout.headings = &plan->headings;
        layout.line_comments = &plan->line_comments;
        layout.statements = &plan->statements;
        layout.line_starts = &plan->line_starts;
        for (const declared_block& block : plan->blocks) {
            if (block.kind == block_kind::text || block.kind == block_kind::zeros) {
                layout.styled_blocks.push_back(block);
            }
        }
    }
    return layout;
}

}  // namespace dir80_host
