// The polkit rule of tarvod, evaluated as polkitd evaluates it, on a table of requests: power-off
// and reboot for the service's own process only; nothing for the same user outside the unit, for
// another unit, or for the -multiple-sessions actions.
//
//   node polkit_rule_test.js RULES_FILE
"use strict";
const fs = require("fs");
const vm = require("vm");

const rules = [];
const polkit = {
    Result: { YES: "yes", NO: "no", AUTH_ADMIN: "auth_admin" },
    addRule: (f) => rules.push(f),
    log: () => {},
};
vm.runInNewContext(fs.readFileSync(process.argv[2], "utf8"), { polkit });

function decide(actionId, subject) {
    for (const rule of rules) {
        const result = rule({ id: actionId, lookup: () => undefined }, subject);
        if (result !== undefined) return result;
    }
    return undefined; // polkit's own defaults: ask for a password
}

const service = { user: "tarvo", system_unit: "tarvod.service" };
const cases = [
    ["org.freedesktop.login1.power-off", service, "yes"],
    ["org.freedesktop.login1.reboot", service, "yes"],
    ["org.freedesktop.login1.power-off-multiple-sessions", service, undefined],
    ["org.freedesktop.login1.reboot-multiple-sessions", service, undefined],
    ["org.freedesktop.login1.halt", service, undefined],
    ["org.freedesktop.timedate1.set-time", service, undefined],
    ["org.freedesktop.login1.power-off", { user: "tarvo", system_unit: undefined }, undefined],
    ["org.freedesktop.login1.power-off", { user: "tarvo", system_unit: "cron.service" }, undefined],
    ["org.freedesktop.login1.reboot", { user: "alice", system_unit: "tarvod.service" }, undefined],
    ["org.freedesktop.login1.power-off", { user: "alice", system_unit: "user@1000.service" },
     undefined],
];
let failed = 0;
for (const [action, subject, expected] of cases) {
    const got = decide(action, subject);
    if (got !== expected) {
        console.error(`FAIL ${action} for ${JSON.stringify(subject)}: ${got}, expected ${expected}`);
        failed++;
    }
}
console.log(`${cases.length - failed} of ${cases.length} requests decided as expected`);
process.exit(failed ? 1 : 0);
