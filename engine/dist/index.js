#!/usr/bin/env node
// Development entry of the MCP server; the same source as the installed server.mjs.
import { runServer } from '../src/server.js';

runServer();
