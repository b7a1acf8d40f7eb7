/*
 * Streams one complete page to out, head first and then the sections in reading order, with the
 * health findings worked out once and shared by the header and the attention section.
 */
#include "report_command/html_writer.h"

#include "report_command/html_escape.h"
#include "report_command/html_figures.h"
#include "report_command/html_page_assets.h"
#include "report_command/html_sections.h"

namespace tresk::report_command {

void WriteHtmlReport(const ReportResults& results, const HealthLimits& limits, std::ostream& out) {
  const Period& period = results.header.period;
  // The policy's meta element stands ahead of the inline style, because a policy given this way
  // does not govern content that comes before it.
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\""
      << kContentSecurityPolicy
      << "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"color-scheme\" content=\"light dark\">\n<title>Links of "
      << EscapeHtml(results.header.host) << ", " << IsoDate(period.from) << " to "
      << IsoDate(period.to) << "</title>\n<style>" << kPageStyle << "</style>\n</head>\n<body>\n";
  // Assessed before the header is written: the header's links depend on whether the attention
  // section appears.
  const HealthFindings findings = AssessHealth(results, limits);
  html::WriteHeader(results, html::HasAttentionSection(findings), out);
  out << "<main>\n";
  html::WriteAttention(results, findings, limits, out);
  html::WriteTrafficChart(results, out);
  html::WriteFailureChart(results, out);
  html::WriteHourMap(results, out);
  html::WriteNodesTable(results, out);
  out << "</main>\n<footer>Written by tresk report from the host's day files and logs.</footer>\n"
         "<script>"
      << kSortScript << "</script>\n</body>\n</html>\n";
}

}  // namespace tresk::report_command
