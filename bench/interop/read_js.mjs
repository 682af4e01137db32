// Reads mail, iCalendar and vCard files with npm readers and prints what
// they extract as JSON, one entry per file:
//
//   node read_js.mjs NODE_MODULES mailparser|postal-mime|ical.js|vcf FILE...
//
// A reader that refuses a file gives {"file": ..., "error": "..."}.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const [modules, reader, ...files] = process.argv.slice(2);
const require = createRequire(path.join(modules, "node_modules", "x.js"));

function addressList(value) {
  if (!value) return [];
  const list = Array.isArray(value) ? value : [value];
  const out = [];
  for (const item of list) {
    for (const a of item.value || item.group || [item]) {
      if (a.group) {
        if (a.group.length === 0) out.push({ name: a.name || "", address: "" });
        for (const m of a.group) out.push({ name: m.name || "", address: m.address || "" });
      } else {
        out.push({ name: a.name || "", address: a.address || "" });
      }
    }
  }
  return out;
}

async function readMail(file, data) {
  if (reader === "mailparser") {
    const { simpleParser } = require("mailparser");
    const m = await simpleParser(data);
    return {
      from: addressList(m.from), to: addressList(m.to), cc: addressList(m.cc),
      subject: m.subject || "", date: m.date ? m.date.toISOString() : null,
      attachments: m.attachments.filter((a) => a.contentDisposition === "attachment").map((a) => a.filename),
    };
  }
  const PostalMime = require("postal-mime").default || require("postal-mime");
  const m = await PostalMime.parse(data);
  const people = (list) => (list || []).flatMap((a) =>
    a.group ? (a.group.length ? a.group : [{ name: a.name, address: "" }]) : [a])
    .map((a) => ({ name: a.name || "", address: a.address || "" }));
  return {
    from: people(m.from ? [m.from] : []), to: people(m.to), cc: people(m.cc), subject: m.subject || "",
    date: m.date ? new Date(m.date).toISOString() : null,
    attachments: (m.attachments || []).filter((a) => a.disposition === "attachment").map((a) => a.filename),
  };
}

function readIcs(data) {
  const ICAL = require("ical.js").default || require("ical.js");
  const component = new ICAL.Component(ICAL.parse(data.toString("utf8")));
  const event = component.getFirstSubcomponent("vevent");
  const organizer = event.getFirstProperty("organizer");
  const alarm = event.getFirstSubcomponent("valarm");
  const start = event.getFirstPropertyValue("dtstart");
  return {
    summary: event.getFirstPropertyValue("summary"),
    start: start ? (start.isDate ? start.toString() : start.toJSDate().toISOString()) : null,
    start_is_date: start ? start.isDate : null,
    organizer: organizer ? String(organizer.getFirstValue()) : null,
    attendees: event.getAllProperties("attendee").length,
    trigger: alarm ? alarm.getFirstPropertyValue("trigger").toSeconds() : null,
  };
}

function readVcf(data) {
  const vCard = require("vcf");
  const cards = vCard.parse(data.toString("utf8"));
  const card = cards[0];
  const value = (name) => {
    const p = card.get(name);
    if (!p) return null;
    return Array.isArray(p) ? p.map((x) => x.valueOf()) : p.valueOf();
  };
  return { version: card.version, fn: value("fn"), email: value("email") };
}

const results = [];
for (const file of files) {
  const data = readFileSync(file);
  try {
    let result;
    if (reader === "mailparser" || reader === "postal-mime") result = await readMail(file, data);
    else if (reader === "ical.js") result = readIcs(data);
    else result = readVcf(data);
    results.push({ file, ...result });
  } catch (error) {
    results.push({ file, error: String(error && error.message ? error.message : error) });
  }
}
process.stdout.write(JSON.stringify(results));
