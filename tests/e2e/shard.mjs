// Loaded before the scenarios (node --import) when run.sh runs them in shards side by side. Every
// shard declares every test; a top-level test runs in the shard that claims it first, as each
// shard reaches it, and is reported as skipped by the others. So the shards share the work as it
// comes, whatever each scenario takes. DARVIA_E2E_CLAIMS names the folder of claims, one file per
// test (by its place in the file), that run.sh empties before the shards start.
import fs from 'node:fs';
import { createRequire, syncBuiltinESMExports } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const nodeTest = require('node:test');

const claims = process.env.DARVIA_E2E_CLAIMS;
if (!claims) throw new Error('DARVIA_E2E_CLAIMS is not set (tests/e2e/run.sh sets it)');

function claim(index) {
  try {
    fs.closeSync(fs.openSync(path.join(claims, String(index)), 'wx'));
    return true;
  } catch (e) {
    if (e.code === 'EEXIST') return false;
    throw e;
  }
}

const original = nodeTest.test;
let declared = 0;
function sharded(...args) {
  const index = declared++;
  const at = args.findIndex((a) => typeof a === 'function');
  if (at >= 0) {
    const fn = args[at];
    // One parameter, as the scenarios' own functions: node takes a second one for a callback.
    args[at] = function (t) {
      if (!claim(index)) return t.skip('run by another shard');
      return fn.call(this, t);
    };
  }
  return original(...args);
}
Object.assign(sharded, original);
nodeTest.test = sharded;
syncBuiltinESMExports();
